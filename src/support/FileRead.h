// Reading a whole file while letting other programs read, but not write, it.
#pragma once

#include <optional>
#include <string>

namespace talvix::support {

// path is UTF-8; none when the file cannot be opened or read.
std::optional<std::string> readFileShared(const std::string& path);
// Whether anything, readable or not, bears this name (UTF-8).
bool fileExists(const std::string& path);
// Whether the system would start this file as a program: a file (not a folder) and, where the
// system keeps such a mark, one marked executable for us.
bool mayRun(const std::string& path);

} // namespace talvix::support
