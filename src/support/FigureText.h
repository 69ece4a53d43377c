// The core's figures in its own texts: a dot whatever the locale, never the C library's
// formatter. One place for every form, each named for where it is read; the plugin's columns
// follow the user's locale instead (NumberText, NumberFormat).
#pragma once

#include <string>

namespace talvix::support {

// A figure in a reason's words: a whole one below 1e15 as its digits, any other as its
// shortest text that reads back ("3", "0.25", "1e+15", "inf").
std::string reasonFigure(double value);

// A figure in a CSV field: as a reason's, but whole up to 1e18, so that a byte count of a long
// life stays in digits a spreadsheet sums.
std::string csvFigure(double value);

// A figure rounded to whole units (places 0) or tenths (places 1, the default), trailing ".0"
// dropped: "47", "38.5", "-0.3"; "?" for one not finite or past 1e15.
std::string roundedFigure(double value, int places = 1);

// A chart's coordinate, added to `out`: in tenths as roundedFigure gives them, "0" for one not
// finite, the shortest text for one whose tenths reach 1e15 (a scale's end far from zero).
void appendChartFigure(std::string& out, double value);

} // namespace talvix::support
