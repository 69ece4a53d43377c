// Windows only: the parts of the runner that tests look at.
#pragma once

#include <windows.h>

#include <string>

namespace talvix::runner {

// "kyr_" and the process id in upper-case hexadecimal.
std::wstring shortPipeName(DWORD processId);
std::wstring fullPipeName(DWORD processId);
bool UseTickCount64();

} // namespace talvix::runner
