/*
 * Cuts a text to fit a fixed buffer: with maxlen 4, "Talvix" becomes "Tal" and a zero.
 */
#include "TextBuffers.h"

#include <algorithm>
#include <cstring>

namespace talvix::plugin {

void copyToBuffer(char* buffer, int maxlen, std::string_view text) {
    if (buffer == nullptr || maxlen < 1) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(maxlen - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace talvix::plugin
