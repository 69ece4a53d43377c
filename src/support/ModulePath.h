// Where the loaded object that holds this code lies: the plugin module for the plugin's code,
// the program for a program's.
#pragma once

#include <string>

namespace talvix::support {

// Its folder (UTF-8, long paths allowed), with a trailing separator; empty when it cannot be
// told.
std::string ownModuleDirectory();

} // namespace talvix::support
