// The module that holds this code (the plugin module, or a program), for the calls that want
// its handle: its resources, its file name.
#pragma once

#include <windows.h>

namespace talvix::support {

// Null when the system cannot tell; the reference count is left alone.
HMODULE ownModule();

} // namespace talvix::support
