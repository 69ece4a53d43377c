/*
 * Parses a value text in one pass, sign and base first, then the digits, and turns the number into
 * 32 bits.
 */
#include "ValueSize.h"

#include "support/Trim.h"

#include <charconv>

namespace talvix::plugin {

uint32_t sizeFromValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && support::isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        // The sign stands before the prefix: "-$10" is -16.
        base = 16, i += 1;
    } else if (text.size() - i >= 2 && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16, i += 2;
    }
    const std::string_view digits = text.substr(i);
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return 0;
    uint64_t magnitude = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // The whole rest must be digits: "12 KB" gives 0, not 12.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return 0;
    if (base == 16) {
        // Hexadecimal gives the 32-bit pattern itself: $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull) return 0;
        const auto pattern = static_cast<uint32_t>(magnitude);
        return negative ? static_cast<uint32_t>(0u - pattern) : pattern;
    }
    // The negative range reaches one further: -2147483648 passes, 2147483648 gives 0.
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) return 0;
    // Negated in 64 bits, as 2147483648 does not fit an int32_t; -5 ends as 0xFFFFFFFB.
    const int64_t value =
        negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

} // namespace talvix::plugin
