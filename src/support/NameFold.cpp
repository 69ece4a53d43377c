/*
 * Folds letters to capitals by fixed code point arithmetic, with no locale involved, and measures
 * or cuts UTF-8 text in UTF-16 units. The string functions step through their input with
 * nextCodePoint, which moves the position on. They share no state, so calls need no order.
 */
#include "NameFold.h"

#include "Utf8.h"

namespace talvix::support {

namespace {

// Letters whose small and capital forms stand in pairs, the capital first.
bool inPairs(char32_t c) {
    // The gaps matter: with 0x131 included, clearing the low bit would turn it into 0x130.
    return (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177) ||
           (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F) ||
           (c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF);
}

// The same, the small one first.
bool inPairsSmallFirst(char32_t c) {
    return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE);
}

} // namespace

char32_t foldLetter(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (inPairs(c)) return c & ~char32_t{1};
    // Here the odd code is the capital: 0x13A becomes 0x139.
    if (inPairsSmallFirst(c)) return (c & 1) ? c : c - 1;
    // Must precede the range below, which would give 0x3A2 instead of the 0x3A3 that 0x3C3 folds
    // to.
    if (c == 0x3C2) return 0x3A3; // final sigma
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c == 0x4CF) return 0x4C0;
    if (c >= 0x561 && c <= 0x586) return c - 0x30;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

std::string foldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t pos = 0; pos < name.size();) {
        const size_t start = pos;
        const char32_t c = nextCodePoint(name, pos);
        const char32_t folded = foldLetter(c);
        if (folded == c)
            out.append(name.substr(start, pos - start)); // invalid bytes stay as they are
        else
            appendUtf8(out, folded);
    }
    return out;
}

size_t utf16Units(std::string_view text) {
    size_t units = 0;
    for (size_t pos = 0; pos < text.size();)
        units += nextCodePoint(text, pos) >= 0x10000 ? 2 : 1;
    return units;
}

std::string_view utf16Prefix(std::string_view text, size_t units) {
    size_t pos = 0, taken = 0;
    while (pos < text.size()) {
        size_t next = pos;
        const size_t width = nextCodePoint(text, next) >= 0x10000 ? 2 : 1;
        // A character that needs two units is never split: with units 2, "a" followed by U+1F600
        // stops at 1 + 2 > 2 and yields "a".
        if (taken + width > units) break;
        taken += width;
        pos = next;
    }
    return text.substr(0, pos);
}

} // namespace talvix::support
