// The texts of a double that std::to_chars gives, made here from the number's exact decimal
// value: the runtime's own makes every binary carry its tables for every floating type and
// precision, a sixth of a module. The same characters as std::to_chars in the forms below.
#pragma once

#include <string>

namespace talvix::support {

// As std::to_chars(first, last, value): the shortest text that reads back as the value, in
// fixed or scientific notation, whichever is shorter.
std::string shortestFloatText(double value);
// As std::to_chars(first, last, value, std::chars_format::fixed).
std::string fixedFloatText(double value);
// As std::to_chars(first, last, value, std::chars_format::scientific, decimals).
std::string scientificFloatText(double value, int decimals);

} // namespace talvix::support
