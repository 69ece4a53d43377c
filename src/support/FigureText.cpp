/*
 * Turns doubles into text along two paths: reason and CSV figures keep the full value, while
 * rounded figures and chart coordinates first become a scaled integer whose digits are written
 * out.
 */
#include "support/FigureText.h"

#include "support/CheckedNumber.h"
#include "support/FloatText.h"

#include <cmath>
#include <cstdlib>

namespace talvix::support {

namespace {

// `wholeBelow` must stay within long long's range, about 9.2e18, because the conversion's result
// is dereferenced unchecked.
std::string wholeOrShortest(double value, double wholeBelow) {
    // NaN fails the first test, an infinity the second.
    if (value == std::floor(value) && std::fabs(value) < wholeBelow)
        return std::to_string(*checkedInteger<long long>(value));
    return shortestFloatText(value);
}

// `n` counted in 1/scale (1 or 10), in integers: the floating formatter with a precision would
// double the core's size.
void appendScaled(std::string& out, long long n, long long scale) {
    const long long whole = n / scale, tenth = std::llabs(n % scale);
    // For -0.3, n is -3 and the whole part 0, which carries no sign of its own.
    if (n < 0 && whole == 0) out += '-';
    out += std::to_string(whole);
    if (tenth != 0) {
        out += '.';
        out += static_cast<char>('0' + tenth);
    }
}

} // namespace

std::string reasonFigure(double value) {
    return wholeOrShortest(value, 1e15);
}

// 2e15 gives "2000000000000000" here but "2e+15" from reasonFigure.
std::string csvFigure(double value) {
    return wholeOrShortest(value, 1e18);
}

std::string roundedFigure(double value, int places) {
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return "?";
    const long long scale = places > 0 ? 10 : 1;
    const long long n =
        checkedInteger<long long>(std::round(value * static_cast<double>(scale))).value_or(0);
    std::string text;
    appendScaled(text, n, scale);
    return text;
}

void appendChartFigure(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    const double tenths = std::round(value * 10);
    // Multiplying a huge finite value by 10 can overflow to infinity, which also takes this branch
    // and never reaches the integer conversion.
    if (!(std::fabs(tenths) < 1e15)) {
        out += shortestFloatText(value);
        return;
    }
    appendScaled(out, *checkedInteger<long long>(tenths), 10);
}

} // namespace talvix::support
