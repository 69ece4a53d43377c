// Windows only: the parts of the runner that tests look at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace talvix::runner {

// "kyr_" and the process id in upper-case hexadecimal.
std::wstring shortPipeName(DWORD processId);
std::wstring fullPipeName(DWORD processId);
bool UseTickCount64();

// The real runner behind RunCommand, for programs that put their own RunCommand in front of
// it (the configuration doctor).
void RunWithNamedPipe(const std::string& exename, std::string& output, int32_t timelimit,
                      int32_t waittimer);

} // namespace talvix::runner
