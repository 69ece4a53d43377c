#include "NumberText.h"
#include "CheckedNumber.h"
#include "FloatText.h"
#include "Trim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace talvix::support {

namespace {

// Digits without a decimal point and the position of the point: value = 0.d1d2... * 10^point.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    // 12.5 is digits "125" with point 2; 0.05 is digits "5" with point -1.
    int point = 0;
};

// Parses text as printed by std::to_chars (fixed or scientific).
Decimal decimalFromChars(std::string_view s) {
    Decimal d;
    size_t i = 0;
    if (i < s.size() && s[i] == '-') d.negative = true, ++i;
    int exponent = 0;
    int intDigits = 0;
    bool seenPoint = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.') {
            seenPoint = true;
        } else if (c == 'e' || c == 'E') {
            // The exponent runs to the end of the text; stoi takes the sign to_chars writes, as in
            // "e+20".
            exponent = std::stoi(std::string(s.substr(i + 1)));
            break;
        } else {
            d.digits += c;
            if (!seenPoint) ++intDigits;
        }
    }
    // For "0.00123" the digits are "000123" and point starts at 1; dropping three leading zeros
    // brings it to -2, and 0.123 * 10^-2 is the value again.
    d.point = intDigits + exponent;
    size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0')
        ++lead, --d.point;
    d.digits.erase(0, lead);
    // Trailing zeros go without touching point, since digits are read as a fraction. fixedText
    // relies on this: with zeros left, 2.50 would not come out as 2.5.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
    return d;
}

std::string fixedText(const Decimal& d, std::string_view separator) {
    std::string out = d.negative && !d.digits.empty() ? "-" : "";
    if (d.digits.empty()) return "0";
    // The point lies before the first digit: "123" with point -2 becomes 0.00123.
    if (d.point <= 0) {
        out += "0";
        out += separator;
        out.append(static_cast<size_t>(-d.point), '0');
        out += d.digits;
        return out;
    }
    const auto p = static_cast<size_t>(d.point);
    // A whole number, filled up with zeros and written without a separator: "12" with point 4
    // gives 1200.
    if (d.digits.size() <= p) {
        out += d.digits;
        out.append(p - d.digits.size(), '0');
    } else {
        out += d.digits.substr(0, p);
        out += separator;
        out += d.digits.substr(p);
    }
    return out;
}

// Only for values that failed isfinite: a finite one would come out as INF or -INF.
std::string nonFiniteText(double value) {
    return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
}

// Whole values of at most 15 digits read the same in every format: plain digits.
std::optional<std::string> smallWholeText(double value) {
    if (!(std::fabs(value) < 1e15) || value != std::trunc(value)) return std::nullopt;
    return std::to_string(*checkedInteger<long long>(value) + 0); // -0.0 becomes 0
}

// Keeps point + maxDecimals digits, rounding half away from zero; no "-0".
void roundDecimal(Decimal& d, int maxDecimals) {
    // No double has more than 1074 decimals.
    maxDecimals = maxDecimals < 0 ? 0 : (maxDecimals > 1100 ? 1100 : maxDecimals);
    // How many of the stored digits survive: 12.345 has point 2, so two decimals keep four.
    const long keep = static_cast<long>(d.point) + maxDecimals;
    // The value is below a tenth of the last kept place, so it cannot round up: 0.0004 at two
    // decimals has keep -1 and becomes zero.
    if (keep < 0) {
        d.digits.clear();
    } else if (static_cast<size_t>(keep) < d.digits.size()) {
        // The first dropped digit alone decides. With keep 0 it is the leading digit: 0.05 at one
        // decimal drops the 5 and carries into 0.1.
        const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
        d.digits.resize(static_cast<size_t>(keep));
        if (up) {
            long i = keep - 1;
            while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
                d.digits[static_cast<size_t>(i--)] = '0';
            // Every kept digit was 9, or none was kept, so the carry needs a new leading digit:
            // 9.99 at one decimal turns "99" into "100" and point 1 into 2, giving 10.
            if (i < 0) {
                d.digits.insert(d.digits.begin(), '1');
                ++d.point;
            } else {
                ++d.digits[static_cast<size_t>(i)];
            }
        }
        while (!d.digits.empty() && d.digits.back() == '0')
            d.digits.pop_back();
    }
    if (d.digits.empty()) d.point = 0;
}

// A value m / 2^k whose exact decimal has at most 15 significant digits: that decimal is its
// shortest text too (at most one number of 15 digits reads back as it), so it is rounded here
// by whole-number arithmetic, as roundDecimal rounds the shortest text. None for any other.
std::optional<std::string> shortDyadicText(double value, int maxDecimals,
                                           std::string_view separator) {
    if (maxDecimals < 0 || maxDecimals > 18) return std::nullopt;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // fraction × 2^53 is the mantissa, whole; value = mantissa × 2^(exponent - 53).
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int k = 53 - exponent; // fractional bits
    while (k > 0 && mantissa % 2 == 0) {
        mantissa /= 2;
        --k;
    }
    if (k <= 0) return std::nullopt; // whole values are smallWholeText's
    // value = n / 10^k; checked before each step, so that n never passes 5 × 10^15.
    constexpr std::uint64_t FIFTEEN_DIGITS = 1000000000000000;
    std::uint64_t n = mantissa;
    for (int i = 0; i < k; ++i) {
        if (n >= FIFTEEN_DIGITS) return std::nullopt;
        n *= 5;
    }
    if (n >= FIFTEEN_DIGITS) return std::nullopt;
    int decimals = k;
    if (decimals - maxDecimals > 18) return std::nullopt;
    if (decimals > maxDecimals) {
        std::uint64_t dropped = 1;
        for (int i = maxDecimals; i < decimals; ++i)
            dropped *= 10;
        const bool up = n % dropped >= dropped / 2; // the first digit dropped is 5 or more
        n = n / dropped + (up ? 1 : 0);
        decimals = maxDecimals;
    }
    while (decimals > 0 && n % 10 == 0) {
        n /= 10;
        --decimals;
    }
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    std::string out = value < 0 && n != 0 ? "-" : "";
    out += std::to_string(n / scale);
    if (decimals > 0) {
        const std::string rest = std::to_string(n % scale);
        out += separator;
        out.append(static_cast<size_t>(decimals) - rest.size(), '0');
        out += rest;
    }
    return out;
}

} // namespace

std::string formatGeneral(double value, std::string_view separator) {
    if (value == 0) return "0";
    if (!std::isfinite(value)) return nonFiniteText(value);
    if (const auto whole = smallWholeText(value)) return *whole;
    Decimal d = decimalFromChars(scientificFloatText(value, 14));
    const int exponent = d.point - 1; // of the leading digit
    if (exponent < -5 || exponent >= 15) {
        std::string out = d.negative ? "-" : "";
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += separator;
            out += d.digits.substr(1);
        }
        out += "E" + std::to_string(exponent);
        return out;
    }
    return fixedText(d, separator);
}

std::string jsonNumberText(std::string_view literal, std::string_view separator) {
    // Most literals are whole numbers of at most 15 digits, which read back as written.
    const size_t digits = literal.size() - (!literal.empty() && literal[0] == '-' ? 1 : 0);
    if (digits > 0 && digits <= 15 &&
        literal.find_first_not_of("0123456789", literal.size() - digits) == std::string_view::npos)
        return literal == "-0" ? std::string("0") : std::string(literal);
    // Whole literals keep every digit: a double would round those beyond 15, and the text
    // would show digits the number never had.
    if (digits > 0 &&
        literal.find_first_not_of("0123456789", literal.size() - digits) == std::string_view::npos)
        return literal.find_first_not_of("-0") == std::string_view::npos ? std::string("0")
                                                                         : std::string(literal);
    // Has to come before the conversion: from_chars leaves value at 0 for an overflow too, and
    // 1e400 would read as zero.
    if (beyondDoubleRange(literal)) return std::string(literal);
    double value = 0;
    // Anything else out of range is too small: it reads as zero.
    std::from_chars(literal.data(), literal.data() + literal.size(), value);
    return formatGeneral(value, separator);
}

bool beyondDoubleRange(std::string_view literal) {
    double value = 0;
    if (std::from_chars(literal.data(), literal.data() + literal.size(), value).ec !=
        std::errc::result_out_of_range)
        return false;
    // Out of range either way: the decimal exponent of the leading digit tells which.
    const size_t end = std::min(literal.find_first_of("eE"), literal.size());
    const std::string_view mantissa = literal.substr(0, end);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    // No digit but zero: the magnitude is zero whatever the exponent says.
    if (first == std::string_view::npos) return false;
    // The power of ten of the first nonzero digit: 2 for "123.4", -3 for "0.001". The exponent is
    // added below, so "0.001e400" gives 397 and is too large.
    long order =
        first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
    if (end < literal.size()) {
        size_t j = end + 1;
        const bool negative = j < literal.size() && literal[j] == '-';
        if (j < literal.size() && (literal[j] == '-' || literal[j] == '+')) ++j;
        long exponent = 0;
        // Stops adding digits at 100000, so a very long exponent cannot overflow the long.
        for (; j < literal.size() && exponent < 100000; ++j)
            exponent = exponent * 10 + (literal[j] - '0');
        order += negative ? -exponent : exponent;
    }
    return order > 0;
}

std::string formatPlain(double value) {
    if (value == 0) return "0";
    return fixedFloatText(value);
}

std::string formatDecimals(double value, int maxDecimals, std::string_view separator) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    if (const auto whole = smallWholeText(value)) return *whole;
    if (auto text = shortDyadicText(value, maxDecimals, separator)) return std::move(*text);
    Decimal d = decimalFromChars(fixedFloatText(value));
    roundDecimal(d, maxDecimals);
    return fixedText(d, separator);
}

std::optional<std::string> roundNumberText(std::string_view text, int maxDecimals,
                                           std::string_view separator) {
    // Settles the syntax, so the scan below may index without checking for a missing digit or a
    // bad exponent.
    if (!readNumber(text, separator)) return std::nullopt;
    text = trimBlanks(text);
    Decimal d;
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') d.negative = text[i++] == '-';
    long intDigits = 0;
    bool seenSeparator = false;
    while (i < text.size()) {
        if (text[i] >= '0' && text[i] <= '9') {
            // Leading zeros are not stored; those after the separator lower the point instead:
            // "0.05" ends with digits "5" and intDigits -1.
            if (!(d.digits.empty() && text[i] == '0'))
                d.digits += text[i];
            else if (seenSeparator)
                --intDigits; // a leading zero after the separator
            if (!seenSeparator && !d.digits.empty()) ++intDigits;
            ++i;
        } else if (!seenSeparator && !separator.empty() &&
                   text.substr(i, separator.size()) == separator) {
            seenSeparator = true;
            i += separator.size();
        } else {
            break;
        }
    }
    long exponent = 0;
    if (i < text.size()) { // the exponent, which readNumber has checked
        ++i;
        const bool negative = text[i] == '-';
        if (text[i] == '-' || text[i] == '+') ++i;
        // The remaining digits are skipped once the exponent reaches 100000, which keeps it within
        // a long.
        for (; i < text.size(); ++i)
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Within the double range (readNumber says so) the point stays far from the int limits.
    d.point = d.digits.empty() ? 0 : static_cast<int>(std::max(intDigits + exponent, -200000L));
    roundDecimal(d, maxDecimals);
    return fixedText(d, separator);
}

std::optional<double> readNumber(std::string_view text, std::string_view separator) {
    text = trimBlanks(text);

    std::string plain; // the same number with "." as separator, for from_chars
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // from_chars accepts no leading plus, so only a minus is carried over.
        if (text[i] == '-') plain += '-';
        ++i;
    }
    size_t digits = 0;
    bool seenSeparator = false;
    while (i < text.size()) {
        if (text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            ++digits;
        } else if (!seenSeparator && !separator.empty() &&
                   text.substr(i, separator.size()) == separator) {
            plain += '.';
            seenSeparator = true;
            i += separator.size();
        } else {
            break;
        }
    }
    // Refuses a lone sign or separator, but "5." and ".5" pass, as one digit on either side is
    // enough.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        size_t expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            plain += text[i++], ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    // Whatever is left, such as a second separator or a unit, makes the whole text unreadable.
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const char* first = plain.data();
    const char* last = plain.data() + plain.size();
    const auto r = std::from_chars(first, last, value);
    if (r.ptr != last) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        // An underflow reads as zero; an overflow does not read, whatever its exponent's sign.
        if (beyondDoubleRange(plain)) return std::nullopt;
        value = 0;
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

} // namespace talvix::support
