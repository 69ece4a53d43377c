// Where a configuration that does not parse fails, in the words the lint's problems use.
#pragma once

#include <cstddef>
#include <string>

namespace talvix::check {

// "line 3, column 14" of a byte offset.
std::string position(const std::string& text, size_t byte);

// The member a parse fails in: "lists[0].contents[1].id"; empty at the top.
std::string memberAtError(const std::string& text);

} // namespace talvix::check
