/*
 * Linux half of CoreFolder: /proc/self/exe leads to the test program whatever the current
 * directory is.
 */
#include "CoreFolder.h"

#include <unistd.h>

namespace talvix::test {

std::filesystem::path testProgramDirectory() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

const char* coreFileName() {
    return "kyr";
}

uint32_t currentProcessId() {
    return static_cast<uint32_t>(getpid());
}

} // namespace talvix::test
