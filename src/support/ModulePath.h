// Windows only: where a module lies.
#pragma once

#include <windows.h>

#include <string>

namespace talvix::support {

// The full path of the module's file (long paths allowed).
std::wstring modulePath(HMODULE module);
// Its folder, with a trailing backslash.
std::wstring moduleDirectory(HMODULE module);

} // namespace talvix::support
