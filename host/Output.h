// Stable UTF-8 text on standard output, whatever the console's code page.
#pragma once

#include <string>
#include <string_view>

namespace talvix::host {

void print(std::string_view line);

} // namespace talvix::host
