// How an attribute's number is written with its unit: a short text for the shown value and
// its templates, a long one for the properties window (the exact byte count beside a rounded
// one), and the number that the size column and the numeric content fields sort by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvix::tree {

struct Shown {
    std::string shortText;
    std::string longText;
    // The number after the scale, in the attribute's own unit (bytes for a byte count); none
    // when the text is no number.
    std::optional<double> number;
    // What a numeric column shows: byte counts in GiB, everything else as it is.
    double columnNumber = 0;
    std::string columnUnit;
    // What the size column shows: the whole number in the attribute's own unit, exact for an
    // unscaled one.
    std::optional<uint64_t> size;
    // The scale took the number beyond the range of numbers: no number, the text as it stands.
    bool scaledBeyondRange = false;
};

// The units a configuration may name; any other unit text is written after the number as given.
inline constexpr std::string_view KNOWN_UNITS[] = {"bytes", "percent", "celsius", "hours",
                                                   "count", "yesno",   "verdict"};

// raw is an attribute's text (numbers in the default number format); scale a factor given as
// configuration text, empty for none. Without unit and scale the text stays as it is.
Shown showValue(const std::string& raw, std::string_view unit, std::string_view scale);

// A configuration's scale text as a number: the user's decimal separator or ".".
std::optional<double> readScale(std::string_view scale);

// A whole number with its digits grouped by thousands: "," where the decimal separator is ".",
// "." where it is ",", a space elsewhere.
std::string groupedWhole(double value);

} // namespace talvix::tree
