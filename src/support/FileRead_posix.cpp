/*
 * Reads a file whole through a stream and answers questions about names with stat calls.
 */
#include "FileRead.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace talvix::support {

std::optional<std::string> readFileShared(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Inserting an empty file sets failbit on bytes, not on in, so the result is an empty string.
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling one counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

bool mayRun(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace talvix::support
