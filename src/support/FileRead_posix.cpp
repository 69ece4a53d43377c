#include "FileRead.h"

#include <fstream>
#include <sstream>

namespace talvix::support {

std::optional<std::string> readFileShared(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

} // namespace talvix::support
