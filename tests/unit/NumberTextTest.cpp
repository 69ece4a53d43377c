/*
 * Pins down, in tables of input and expected text, how numbers are read from text, rounded and
 * written back. Each test walks its table and puts the row's own value or text in the failure
 * message, so a new case needs only a new row. The tables share some rules: the decimal separator
 * is an argument where one applies, a negative zero prints as "0", and text past the double range
 * is never turned into infinity. Rows that look alike often sit on the two sides of a limit, so
 * changing one digit can lose the case.
 */
#include "support/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace talvix::support;

// Fractions and exponent literals are written from the double with at most 15 significant digits.
// Plain notation holds from 0.00001 up to below 1E15: 999999999999999.0 stays plain,
// 1000000000000000.0 becomes 1E15, and 0.000009 becomes 9E-6.
TEST(NumberText, JsonNumberTextForm) {
    struct Case {
        const char* literal;
        const char* dot;
        const char* comma;
    };
    // The comma column differs only where a fraction is printed from the double. A literal past
    // the double range is returned unchanged, so -1.5E+400 keeps its dot even under ",". The value
    // decides, not the exponent: 0.001e312 is 1e309 and too large, while 0.01e309 is 1e307 and
    // fits.
    const std::vector<Case> cases = {
        {"42", "42", "42"},
        {"-7", "-7", "-7"},
        {"3.5", "3.5", "3,5"},
        {"0.1", "0.1", "0,1"},
        {"1.50", "1.5", "1,5"},
        {"1e20", "1E20", "1E20"},
        {"1.5e-7", "1.5E-7", "1,5E-7"},
        {"0.00001", "0.00001", "0,00001"},
        {"0.000009", "9E-6", "9E-6"},
        {"123456789012", "123456789012", "123456789012"},
        {"-123456789012", "-123456789012", "-123456789012"},
        {"99999999999", "99999999999", "99999999999"},
        {"9223372036854775807", "9223372036854775807", "9223372036854775807"},
        // whole literals keep every digit, also beyond 64 bits
        {"18446744073709551615", "18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709551616", "18446744073709551616"},
        {"12345678901234567890123", "12345678901234567890123", "12345678901234567890123"},
        {"-9223372036854775809", "-9223372036854775809", "-9223372036854775809"},
        // a long literal with an exponent: the double form
        {"100000000000e2", "10000000000000", "10000000000000"},
        {"1000000000000e5", "1E17", "1E17"},
        {"999999999999999.0", "999999999999999", "999999999999999"},
        {"1000000000000000.0", "1E15", "1E15"},
        {"0.1234567890123456789", "0.123456789012346", "0,123456789012346"},
        {"2.50e0", "2.5", "2,5"},
        {"-0.0", "0", "0"},
        // beyond the double range: as written; below it: zero
        {"1e400", "1e400", "1e400"},
        {"-1.5E+400", "-1.5E+400", "-1.5E+400"},
        {"1000e306", "1000e306", "1000e306"},
        {"0.001e312", "0.001e312", "0.001e312"},
        {"0.01e309", "1E307", "1E307"},
        {"1e-400", "0", "0"},
        {"1000000e-400", "0", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonNumberText(c.literal, "."), c.dot) << c.literal;
        EXPECT_EQ(jsonNumberText(c.literal, ","), c.comma) << c.literal;
    }
}

// Only the given separator is accepted, and spaces may surround the number but not split it. Forms
// that strtod would take, such as "0x10" and "inf", are refused.
TEST(NumberText, ReadsNumbersInTheGivenFormat) {
    // The exponent's sign alone does not tell overflow from underflow: the first text is 1e399,
    // too large despite e-1, and the second is 1e-396, which reads as zero despite e5. Both
    // strings must outlive the table, which holds only their c_str() pointers.
    const std::string beyond = "1" + std::string(400, '0') + "e-1";
    const std::string below = "0." + std::string(400, '0') + "1e5";
    struct Case {
        const char* text;
        const char* separator;
        std::optional<double> value;
    };
    const std::vector<Case> cases = {
        {"25.5", ".", 25.5},
        {"  -25.5 ", ".", -25.5},
        {"+3", ".", 3.0},
        {"1e3", ".", 1000.0},
        {"2.5E-1", ".", 0.25},
        {".5", ".", 0.5},
        {"5.", ".", 5.0},
        {"1,5", ",", 1.5},
        {"1,5", ".", std::nullopt},
        {"25.5", ",", std::nullopt},
        {"1.2.3", ".", std::nullopt},
        {"", ".", std::nullopt},
        {".", ".", std::nullopt},
        {"1e", ".", std::nullopt},
        {"e5", ".", std::nullopt},
        {"1 000", ".", std::nullopt},
        {"0x10", ".", std::nullopt},
        {"inf", ".", std::nullopt},
        {"1e999", ".", std::nullopt},
        {"1e-999", ".", 0.0},
        {"--1", ".", std::nullopt},
        // an overflow written with a negative exponent is still one
        {beyond.c_str(), ".", std::nullopt},
        {below.c_str(), ".", 0.0},
    };
    // The comparison is exact, without a tolerance, which works because every expected value here
    // has an exact binary form.
    for (const Case& c : cases)
        EXPECT_EQ(readNumber(c.text, c.separator), c.value) << c.text;
}

// The double nearest 2.675 lies slightly below it, so rounding the binary value would give 2.67.
// The expected 2.68 comes from rounding the shortest decimal text instead.
TEST(NumberText, DecimalsRoundHalfAwayFromZeroOnTheWrittenValue) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Trailing zeros are dropped, a carry may run into the whole part (99.995 gives 100), and a
    // negative count of decimals acts as 0 (7.25 gives 7). A result that rounds to zero loses its
    // minus sign: -0.004 gives "0", but -0.005 gives "-0.01".
    const std::vector<Case> cases = {
        {16, 2, "16"},
        {2.5, 2, "2.5"},
        {37.7777, 2, "37.78"},
        {2.999, 2, "3"},
        {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},
        {-2.675, 2, "-2.68"},
        {-0.001, 2, "0"},
        {-0.004, 2, "0"},
        {-0.005, 2, "-0.01"},
        {0.125, 2, "0.13"},
        {99.995, 2, "100"},
        {1e20, 2, "100000000000000000000"},
        {1.5e-7, 2, "0"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {7.25, -1, "7"},
        {0, 2, "0"},
        {-0.0, 2, "0"},
        // Values of a few binary places (a count over 1024), rounded by whole numbers.
        {976.5625, 2, "976.56"},
        {976.5625, 4, "976.5625"},
        {976.5625, 9, "976.5625"},
        {0.0625, 3, "0.063"},
        {-0.0625, 3, "-0.063"},
        {999.9990234375, 2, "1000"},
        {-0.0009765625, 2, "0"},
        {0.0009765625, 18, "0.0009765625"},
        {0.0009765625, 0, "0"},
        {0.5, 0, "1"},
        {1.0 / 1048576, 20, "0.00000095367431640625"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDecimals(c.value, c.decimals, "."), c.text) << c.value;
    }
    EXPECT_EQ(formatDecimals(3.5, 2, ","), "3,5");
    EXPECT_EQ(formatDecimals(-976.5625, 3, ","), "-976,563");
}

// The first two texts are 2^64+1 and 2^53+1, which no double can hold; a detour through one would
// change their last digit.
TEST(NumberText, RoundingANumberTextUsesOnlyItsOwnDigits) {
    const struct {
        const char* text;
        int decimals;
        const char* separator;
        std::optional<std::string> rounded;
    } cases[] = {
        {"18446744073709551617", 1, ".", "18446744073709551617"},
        {"9007199254740993", 0, ".", "9007199254740993"},
        {"  -2.675 ", 2, ".", "-2.68"},
        {"2.5", 0, ".", "3"},
        {"-0.004", 2, ".", "0"},
        {"0.05", 1, ".", "0.1"},
        {"007.50", 2, ".", "7.5"},
        {"99.95", 1, ".", "100"},
        {"1,25", 1, ",", "1,3"},
        {"1.5E3", 0, ".", "1500"},
        {"125e-2", 1, ".", "1.3"},
        {"1e-400", 2, ".", "0"},
        {"+.5", 0, ".", "1"},
        {"1e400", 2, ".", std::nullopt},
        {"abc", 2, ".", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundNumberText(c.text, c.decimals, c.separator), c.rounded) << c.text;
}

// Unlike the JSON form, this one never switches to an exponent and is not cut at 15 digits: 1e16
// is written out, and 123456789.12345678 keeps all 17.
TEST(NumberText, PlainNotationKeepsEverySignificantDigit) {
    const std::vector<std::pair<double, const char*>> cases = {
        {1e16, "10000000000000000"},
        {1125899906842624.0, "1125899906842624"},
        {1.5e20, "150000000000000000000"},
        {1e-7, "0.0000001"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {-0.0, "0"},
        {123456789.12345678, "123456789.12345678"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatPlain(value), text) << text;
}
