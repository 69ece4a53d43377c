// Reading and writing decimal numbers with a chosen decimal separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvix::support {

// The text form of a JSON number from its literal: a literal longer than 11 characters without
// a decimal point that fits 64 bits is written as plain digits; every other literal as its
// double in general format (15 significant digits, "E" notation for nonzero magnitudes below
// 0.00001 or with more than 15 integer digits).
std::string jsonNumberText(std::string_view literal, std::string_view separator);

// A double in general format with at most 15 significant digits.
std::string formatGeneral(double value, std::string_view separator);

// A double rounded (decimally, halves away from zero, on its shortest exact text) to at most
// maxDecimals decimals, trailing zeros dropped, no grouping, never "-0".
std::string formatDecimals(double value, int maxDecimals, std::string_view separator);

// Optional blanks around, an optional sign, digits with at most one separator, an optional
// exponent. Anything else, or a value beyond the double range, gives none.
std::optional<double> readNumber(std::string_view text, std::string_view separator);

} // namespace talvix::support
