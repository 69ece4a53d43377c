// Native stand-in for the ANSI code page: Windows-1252 with its best fit for the fullwidth forms;
// other unrepresentable characters become "?".
#include "Ansi.h"
#include "Utf8.h"

namespace talvix::support {

namespace {

// 0x80..0x9F; the five bytes that 1252 leaves undefined map to the C1 controls, as on Windows.
constexpr char16_t HIGH_1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t decodeByte(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? HIGH_1252[b - 0x80] : b;
}

char encodeCodePoint(char32_t cp, bool& substituted) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    // Windows' best fit: the fullwidth forms of ASCII become ASCII.
    if (cp >= 0xFF01 && cp <= 0xFF5E) {
        substituted = true;
        return static_cast<char>(cp - 0xFEE0);
    }
    for (int i = 0; i < 32; ++i)
        if (HIGH_1252[i] == cp) return static_cast<char>(0x80 + i);
    substituted = true;
    return '?';
}

} // namespace

std::string ansiToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes)
        appendUtf8(out, decodeByte(b));
    return out;
}

std::string encodeAnsi(std::string_view utf8, bool& substituted) {
    substituted = false;
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();)
        out += encodeCodePoint(nextCodePoint(utf8, pos), substituted);
    return out;
}

const char* ansiEncodingName() {
    return "ANSI code page";
}

} // namespace talvix::support
