// The size column from an item's value text: a signed 32-bit whole number, as its bit pattern.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvix::plugin {

// Leading blanks, an optional sign, then decimal digits, or "$" or "0x" and hexadecimal
// digits; anything else, or a number outside 32 bits, gives 0.
uint32_t sizeFromValue(std::string_view text);

} // namespace talvix::plugin
