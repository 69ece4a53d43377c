// Reads the export table of a loaded module: a DLL's export directory, or an ELF shared object's
// dynamic symbols.
#pragma once

#include <string>
#include <vector>

namespace talvix::host {

// The exported names, sorted: a DLL's as its table holds them, an ELF object's defined functions
// and data; empty when there is no table.
std::vector<std::string> exportedNames(void* module);

} // namespace talvix::host
