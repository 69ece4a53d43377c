// Trimming as every name and value is trimmed here: characters with a code of 32 or less.
#pragma once

#include <string>
#include <string_view>

namespace talvix::support {

constexpr bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

constexpr std::string_view trimBlanks(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

inline void trimBlanksInPlace(std::string& text) {
    const std::string_view kept = trimBlanks(text);
    const size_t start = static_cast<size_t>(kept.data() - text.data());
    text.resize(start + kept.size());
    text.erase(0, start);
}

} // namespace talvix::support
