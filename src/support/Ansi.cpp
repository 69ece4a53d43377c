#include "Ansi.h"
#include "Utf8.h"

namespace talvix::support {

namespace {

// Readable forms of characters our texts use that some code pages lack: arrows and signs of
// the core's reasons, the typographic dashes and quotes, the spaces of number formats, and the
// replacements that keep separators out of names.
struct Plain {
    char32_t cp;
    const char* ascii;
};
constexpr Plain PLAIN[] = {
    {0x2192, "->"}, {0x2190, "<-"},  {0x2194, "<->"}, {0x21D2, "=>"}, {0x2264, "<="},
    {0x2265, ">="}, {0x2260, "!="},  {0x2248, "~"},   {0x2212, "-"},  {0x2013, "-"},
    {0x2014, "-"},  {0x2026, "..."}, {0x2018, "'"},   {0x2019, "'"},  {0x201C, "\""},
    {0x201D, "\""}, {0x00D7, "x"},   {0x2215, "/"},   {0xFF0E, "."},  {0x00A0, " "},
    {0x2009, " "},  {0x202F, " "},
};

const char* plainForm(char32_t cp) {
    for (const Plain& p : PLAIN)
        if (p.cp == cp) return p.ascii;
    return nullptr;
}

} // namespace

std::string utf8ToAnsi(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    bool substituted = false;
    std::string bytes = encodeAnsi(utf8, substituted);
    if (!substituted) return bytes;
    // Character by character, only for a text that lost some.
    std::string out;
    out.reserve(bytes.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        const char32_t cp = nextCodePoint(utf8, pos);
        bool lost = false;
        std::string one = encodeAnsi(utf8.substr(start, pos - start), lost);
        const char* plain = lost ? plainForm(cp) : nullptr;
        out += plain != nullptr ? std::string(plain) : one;
    }
    return out;
}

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
