// Reading the small text files of /proc, /sys and /etc: one value each, blanks trimmed.
#pragma once

#include <optional>
#include <string>

namespace kyr {

// The file's text without surrounding blanks; none when it cannot be read or holds nothing.
std::optional<std::string> readAttribute(const std::string& path);
// The file's text as a decimal whole number, with a sign where negative (temperatures); none
// when it is not one.
std::optional<long long> readNumber(const std::string& path);
// Where a symbolic link (or a chain of them) leads; none when it leads nowhere.
std::optional<std::string> resolvedPath(const std::string& path);

} // namespace kyr
