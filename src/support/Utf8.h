// Portable UTF-8 helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvix::support {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the code point at text[pos] and advances pos; an invalid sequence yields U+FFFD and
// advances by one byte.
char32_t nextCodePoint(std::string_view text, size_t& pos);
void appendUtf8(std::string& out, char32_t cp);
// The text with every invalid sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view text);
// Appends text to out with every invalid sequence replaced by U+FFFD. With more to come, it
// stops before a character whose bytes may run on past the end and returns how many bytes it
// took; joined, the pieces give what sanitizeUtf8 gives for the whole.
size_t appendValidUtf8(std::string& out, std::string_view text, bool moreToCome);

} // namespace talvix::support
