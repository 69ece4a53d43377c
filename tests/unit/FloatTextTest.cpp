// Our texts of a double against the runtime's std::to_chars, character for character: the
// values where the forms and the rounding change (powers of two and ten and their neighbours,
// ties, the ends of the range, whole numbers past 2^53) and a spread of every bit pattern.
#include "support/FloatText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace talvix::support;

namespace {

// `form` is 0 for the shortest text, 1 for fixed and 2 for scientific with 14 digits after the
// point. The buffer must hold the longest fixed text: the largest double has 309 digits, and the
// smallest ones need over 320 characters.
std::string runtimeText(double value, int form) {
    char text[1200];
    const auto r =
        form == 0 ? std::to_chars(text, text + sizeof text, value)
        : form == 1
            ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
            : std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    return std::string(text, r.ptr);
}

// The first differences, as "form value: runtime's / ours".
std::vector<std::string> differences(const std::vector<double>& values) {
    // Compares texts, not numbers, so -0 against 0 and the sign of a NaN count as differences too.
    // At most ten are kept, which keeps a broad failure readable.
    std::vector<std::string> found;
    for (const double v : values) {
        // The order must match the form numbers of runtimeText, since the loop below pairs them by
        // index.
        const std::string ours[] = {shortestFloatText(v), fixedFloatText(v),
                                    scientificFloatText(v, 14)};
        for (int form = 0; form < 3 && found.size() < 10; ++form)
            if (const std::string theirs = runtimeText(v, form); theirs != ours[form])
                found.push_back(std::to_string(form) + " " + runtimeText(v, 0) + ": " + theirs +
                                " / " + ours[form]);
    }
    return found;
}

} // namespace

TEST(FloatText, SameAsTheRuntimeAtTheEdges) {
    // 9007199254740993 is 2^53 + 1, which no double holds; the literal becomes its neighbour
    // ...992, and the text must show that value.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1,
                                  0.1,
                                  0.3,
                                  2.5,
                                  9.5,
                                  0.05,
                                  -3.75,
                                  1234.5678,
                                  1e4,
                                  1e5,
                                  1e15,
                                  1e21,
                                  1e22,
                                  1e23,
                                  4.35e19,
                                  9007199254740993.0,
                                  123456789012345678901.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    // Runs through every power of two a double can hold, from the smallest subnormal up. Among
    // normal numbers the gap below a power of two is half the gap above it, so the shortest text
    // has less room on one side. At the top 2 * p is infinity, which still serves nextafter as a
    // direction, and 3 * p adds infinity itself to the values.
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), 3 * p});
    }
    // Where the number of digits or the exponent changes. pow need not hit the power exactly,
    // which does no harm: both sides format the same double.
    for (int k = -323; k <= 308; ++k) {
        const double p = std::pow(10.0, k);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), 5 * p});
    }
    // Comparing with an empty list, rather than testing for emptiness, prints the differences
    // found when it fails.
    EXPECT_EQ(differences(values), std::vector<std::string>());
}

TEST(FloatText, SameAsTheRuntimeOverASpreadOfValues) {
    // The fixed seed makes every run test the same values, since the standard defines this
    // generator's sequence.
    std::mt19937_64 random(35);
    std::vector<double> values;
    for (int i = 0; i < 40000; ++i) {
        const std::uint64_t bits = random();
        double v = 0;
        // Takes the 64 random bits as a double, so the exponents spread over the whole range and
        // NaNs of either sign can turn up. Such values are rarely of everyday size, hence the
        // figures added below.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        // Figures as a disk and a volume give them: sizes, shares, hundredths, thousandths.
        const double figure = static_cast<double>(bits >> (bits % 60)) / 1024;
        // Shifting by a varying count spreads the sizes from a few units to the full 64 bits; the
        // remainder keeps the shift below the type's width, past which it is undefined. The last
        // value is a whole number, often beyond 2^53. With five values a round, 200,000 are
        // compared in three forms.
        values.insert(values.end(), {figure, std::round(figure) / 100, std::round(figure) / 1000,
                                     static_cast<double>(bits >> (bits % 64))});
    }
    EXPECT_EQ(differences(values), std::vector<std::string>());
}
