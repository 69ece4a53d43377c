// Writing texts into the host's fixed-size buffers.
#pragma once

#include <string_view>

namespace talvix::plugin {

// Copies at most maxlen - 1 characters and a terminating zero; nothing for maxlen < 1.
void copyToBuffer(char* buffer, int maxlen, std::string_view text);

} // namespace talvix::plugin
