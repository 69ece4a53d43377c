// Every form of the core's figures on the values where they part: whole and not, the ends of
// each form's whole range, rounding to tenths on both sides of zero, and what is no number.
#include "support/FigureText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace talvix::support;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The text expected from each form for one value; `tenths` and `units` are both roundedFigure,
// with its default precision and with 0 decimals.
struct Case {
    double value;
    const char *reason, *csv, *tenths, *units, *chart;
};

// Halves round away from zero (0.25 to 0.3, 38.5 to 39), and a result of zero loses its sign, so
// -0.3 in units is "0" and not "-0". The large values show that each form gives up whole digits at
// a different point: 1e14 is already an exponent in the chart, 1e15 in a reason, 1e18 in the CSV,
// while the rounded forms answer "?" from 2e15 on.
const Case CASES[] = {
    {0, "0", "0", "0", "0", "0"},
    {-0.0, "0", "0", "0", "0", "0"},
    {3, "3", "3", "3", "3", "3"},
    {-42, "-42", "-42", "-42", "-42", "-42"},
    {0.25, "0.25", "0.25", "0.3", "0", "0.3"},
    {38.5, "38.5", "38.5", "38.5", "39", "38.5"},
    {-0.3, "-0.3", "-0.3", "-0.3", "0", "-0.3"},
    {-0.04, "-0.04", "-0.04", "0", "0", "0"},
    {-1.46, "-1.46", "-1.46", "-1.5", "-1", "-1.5"},
    {99.96, "99.96", "99.96", "100", "100", "100"},
    {1e14, "100000000000000", "100000000000000", "100000000000000", "100000000000000", "1e+14"},
    {1e15, "1e+15", "1000000000000000", "1000000000000000", "1000000000000000", "1e+15"},
    {2e15, "2e+15", "2000000000000000", "?", "?", "2e+15"},
    {1e18, "1e+18", "1e+18", "?", "?", "1e+18"},
    {INF, "inf", "inf", "?", "?", "0"},
    {-INF, "-inf", "-inf", "?", "?", "0"},
};

TEST(FigureText, EachFormOnTheValuesWhereTheyPart) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(reasonFigure(c.value), c.reason);
        EXPECT_EQ(csvFigure(c.value), c.csv);
        EXPECT_EQ(roundedFigure(c.value), c.tenths);
        EXPECT_EQ(roundedFigure(c.value, 0), c.units);
        // Starts with text in it, since appendChartFigure must add to the string and leave what is
        // there.
        std::string chart = "x=";
        appendChartFigure(chart, c.value);
        EXPECT_EQ(chart, std::string("x=") + c.chart);
    }
}

// The chart writes 0 for NaN as it does for the infinities, so no word ever stands where a number
// is expected.
TEST(FigureText, NotANumber) {
    EXPECT_EQ(reasonFigure(NaN), "nan");
    EXPECT_EQ(csvFigure(NaN), "nan");
    EXPECT_EQ(roundedFigure(NaN), "?");
    std::string chart;
    appendChartFigure(chart, NaN);
    EXPECT_EQ(chart, "0");
}

} // namespace
