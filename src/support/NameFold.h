// Names compared as the hosts compare file names: letter case aside, in the Latin, Greek,
// Cyrillic and Armenian scripts and the full-width Latin letters, not only from a to z.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvix::support {

// The capital a small letter has, else the character itself.
char32_t foldLetter(char32_t c);

// The name with every letter folded, in UTF-8.
std::string foldName(std::string_view name);

// How many UTF-16 units the name takes, as the host's find record counts them.
size_t utf16Units(std::string_view text);

// The longest start of text that takes at most `units` UTF-16 units, cut between characters.
std::string_view utf16Prefix(std::string_view text, size_t units);

} // namespace talvix::support
