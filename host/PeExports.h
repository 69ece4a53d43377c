// Reads the export table of a loaded module.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace talvix::host {

// The exported names, in the table's (sorted) order; empty when the image has no export table.
std::vector<std::string> exportedNames(HMODULE module);

} // namespace talvix::host
