// The properties window's text: each content line one memo line.
#pragma once

#include <string>
#include <vector>

namespace talvix::plugin {

// The lines (UTF-8), each ended by the system's line end; a zero or a line break inside a line
// becomes a space.
std::string memoText(const std::vector<std::string>& lines);

} // namespace talvix::plugin
