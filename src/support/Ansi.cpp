/*
 * Passes UTF-8 through the ANSI code page and back, converting only non-ASCII text.
 */
#include "Ansi.h"

namespace talvix::support {

bool isAscii(std::string_view text) {
    // Unsigned, because a signed char could never reach 0x80.
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string ansiRoundTrip(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return ansiToUtf8(utf8ToAnsi(utf8));
}

} // namespace talvix::support
