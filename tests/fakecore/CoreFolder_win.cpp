/*
 * Windows half of CoreFolder: a null module handle stands for the running test program, whose path
 * gives the folder.
 */
#include "CoreFolder.h"

#include <windows.h>

namespace talvix::test {

std::filesystem::path testProgramDirectory() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

const char* coreFileName() {
    return "kyr.exe";
}

uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

} // namespace talvix::test
