// Reading and writing decimal numbers with a chosen decimal separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvix::support {

// The text form of a JSON number from its literal: a whole literal (digits only) and a literal
// beyond the double range as written; every other literal as its double in general format (15
// significant digits, "E" notation for nonzero magnitudes below 0.00001 or with more than 15
// integer digits).
std::string jsonNumberText(std::string_view literal, std::string_view separator);

// A number literal (digits, at most one ".", an optional exponent) whose magnitude is too large
// for a double. One too small reads as zero and is not beyond the range.
bool beyondDoubleRange(std::string_view literal);

// A double in general format with at most 15 significant digits.
std::string formatGeneral(double value, std::string_view separator);

// A finite double in positional notation with every significant digit (the shortest text that
// reads back as the same double), "." as separator, never an exponent: 1E16 gives
// 10000000000000000, 1E-7 gives 0.0000001, -0 gives 0.
std::string formatPlain(double value);

// A double rounded (decimally, halves away from zero, on its shortest exact text) to at most
// maxDecimals decimals, trailing zeros dropped, no grouping, never "-0".
std::string formatDecimals(double value, int maxDecimals, std::string_view separator);

// A number text (as readNumber reads it) rounded decimally on its own digits, halves away from
// zero, to at most maxDecimals decimals: never a digit the text does not have. None for what
// readNumber does not read.
std::optional<std::string> roundNumberText(std::string_view text, int maxDecimals,
                                           std::string_view separator);

// Optional blanks around, an optional sign, digits with at most one separator, an optional
// exponent. Anything else, or a value beyond the double range, gives none.
std::optional<double> readNumber(std::string_view text, std::string_view separator);

} // namespace talvix::support
