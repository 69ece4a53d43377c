// Reading a whole file while letting other programs read, but not write, it.
#pragma once

#include <optional>
#include <string>

namespace talvix::support {

// path is UTF-8; none when the file cannot be opened or read.
std::optional<std::string> readFileShared(const std::string& path);
// Whether anything, readable or not, bears this name (UTF-8).
bool fileExists(const std::string& path);

} // namespace talvix::support
