#include "support/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace talvix::support {

namespace {

// A double as mantissa × 2^exponent, exactly.
struct Binary {
    std::uint64_t mantissa;
    int exponent;
    bool lowerGapHalved; // a power of two: the double below is half as far as the one above
};

Binary binaryOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0) return {fraction, -1074, false};
    return {fraction | (std::uint64_t{1} << 52), biased - 1075, fraction == 0 && biased > 1};
}

// The decimal digits of mantissa × 2^exponent × 10^fractionDigits, an exact whole number when
// fractionDigits = max(0, -exponent): as 5^-exponent × mantissa for a negative exponent. At most
// 2^55 × 5^1076, 2,555 bits and 770 digits.
std::string wholeDigits(std::uint64_t mantissa, int exponent) {
    std::uint32_t n[84] = {static_cast<std::uint32_t>(mantissa),
                           static_cast<std::uint32_t>(mantissa >> 32)};
    size_t size = 2;
    const auto multiply = [&n, &size](std::uint32_t by) {
        std::uint64_t carry = 0;
        for (size_t i = 0; i < size; ++i) {
            const std::uint64_t p = std::uint64_t{n[i]} * by + carry;
            n[i] = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) n[size++] = static_cast<std::uint32_t>(carry);
    };
    if (exponent >= 0) {
        for (int left = exponent; left > 0; left -= 31)
            multiply(std::uint32_t{1} << (left < 31 ? left : 31));
    } else {
        constexpr std::uint32_t FIVE_TO_13 = 1220703125;
        int left = -exponent;
        for (; left >= 13; left -= 13)
            multiply(FIVE_TO_13);
        std::uint32_t rest = 1;
        for (; left > 0; --left)
            rest *= 5;
        multiply(rest);
    }
    // Nine digits at a time, from the lowest, written from the end.
    char text[800];
    size_t at = sizeof text;
    while (size > 0 && n[size - 1] == 0)
        --size;
    while (size > 0) {
        std::uint64_t remainder = 0;
        for (size_t i = size; i-- > 0;) {
            const std::uint64_t part = (remainder << 32) | n[i];
            n[i] = static_cast<std::uint32_t>(part / 1000000000);
            remainder = part % 1000000000;
        }
        while (size > 0 && n[size - 1] == 0)
            --size;
        for (int d = 0; d < 9; ++d, remainder /= 10)
            text[--at] = static_cast<char>('0' + remainder % 10);
    }
    while (at < sizeof text - 1 && text[at] == '0')
        ++at;
    if (at == sizeof text) return "0";
    return std::string(text + at, sizeof text - at);
}

// A positive finite value as digits × 10^exponent, the digits without trailing zeros.
struct Decimal {
    std::string digits;
    int exponent;
};

std::string digitsOf(std::uint64_t n) {
    char text[20];
    size_t at = sizeof text;
    do {
        text[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    return std::string(text + at, sizeof text - at);
}

// Below 2^53 every whole number is a double, and its shortest digits are its own.
constexpr double EXACT_WHOLE_LIMIT = 9007199254740992.0;

bool smallWhole(double magnitude) {
    return magnitude < EXACT_WHOLE_LIMIT && magnitude == std::floor(magnitude);
}

Decimal trimmed(std::uint64_t n, int exponent) {
    while (n % 10 == 0) {
        n /= 10;
        ++exponent;
    }
    return {digitsOf(n), exponent};
}

// The value rounded to 15 significant digits, when a quick estimate of it reads back as the
// value; none otherwise. Such a text is the value rounded to 15 digits and its shortest text as
// well: a double lies within 1.2e-16 of its value's neighbours' halfway points, and the
// 15-digit numbers around it are at least 1e-15 of it apart, so at most one of them reads back
// as the value.
std::optional<Decimal> fifteenDigits(double magnitude) {
    if (!(magnitude >= 1e-8 && magnitude < 1e22)) return std::nullopt;
    constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Scaled by an exact power of ten into [1e14, 1e15), and rounded; the power first guessed
    // from the binary exponent, which may be one too few.
    int binary = 0;
    std::frexp(magnitude, &binary);
    int scale = 14 - static_cast<int>(std::floor((binary - 1) * 0.30102999566398120));
    const auto rounded = [&] {
        if (scale < -22 || scale > 22) return std::uint64_t{0};
        const double scaled = scale >= 0 ? magnitude * POWERS[scale] : magnitude / POWERS[-scale];
        return static_cast<std::uint64_t>(std::llround(scaled));
    };
    std::uint64_t n = rounded();
    if (n >= 1000000000000000) {
        --scale;
        n = rounded();
    }
    if (n < 100000000000000 || n >= 1000000000000000) return std::nullopt;
    char text[32];
    char* end = std::to_chars(text, text + 16, n).ptr; // 15 digits
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, -scale).ptr;
    double back = 0;
    const auto r = std::from_chars(text, end, back);
    if (r.ec != std::errc() || back != magnitude) return std::nullopt;
    return trimmed(n, -scale);
}

// The fewest digits that read back as the value, and of those the nearest to it (a tie goes to
// the even last digit): the coarsest power of ten with a multiple between the halfway points to
// the neighbouring doubles, which belong to the value when its mantissa is even.
Decimal shortestDecimal(double value) {
    if (auto quick = fifteenDigits(value)) return std::move(*quick);
    const Binary b = binaryOf(value);
    const std::uint64_t v = 4 * b.mantissa;
    const std::uint64_t low = v - (b.lowerGapHalved ? 1 : 2), high = v + 2;
    const int exponent = b.exponent - 2;
    const int fraction = exponent < 0 ? -exponent : 0;
    std::string lo = wholeDigits(low, exponent), mid = wholeDigits(v, exponent),
                hi = wholeDigits(high, exponent);
    const size_t n = hi.size();
    lo = std::string(n - lo.size(), '0').append(lo);
    mid = std::string(n - mid.size(), '0').append(mid);
    const bool inclusive = b.mantissa % 2 == 0;
    const auto lastNonzero = [](const std::string& s) {
        const size_t at = s.find_last_not_of('0');
        return at == std::string::npos ? -1 : static_cast<long>(at);
    };
    const long loLast = lastNonzero(lo), midLast = lastNonzero(mid), hiLast = lastNonzero(hi);
    std::uint64_t qlo = 0, qhi = 0, q = 0;
    for (size_t p = 0; p <= n; ++p) {
        if (p > 0) {
            qlo = qlo * 10 + static_cast<std::uint64_t>(lo[p - 1] - '0');
            qhi = qhi * 10 + static_cast<std::uint64_t>(hi[p - 1] - '0');
            q = q * 10 + static_cast<std::uint64_t>(mid[p - 1] - '0');
        }
        const long end = static_cast<long>(p);
        // The multiples of 10^(n - p) from the first at or above low to the last at or below high.
        const bool loRest = loLast >= end, hiRest = hiLast >= end;
        const std::uint64_t first = qlo + (loRest || !inclusive ? 1 : 0);
        if (!hiRest && !inclusive && qhi == 0) continue;
        const std::uint64_t last = qhi - (!hiRest && !inclusive ? 1 : 0);
        if (first > last) continue;
        // The value rounded at this power, half to even, kept between the two.
        std::uint64_t nearest = q;
        if (p < n) {
            const char next = mid[p];
            const bool rest = midLast > end;
            if (next > '5' || (next == '5' && (rest || q % 2 == 1))) ++nearest;
        }
        if (nearest < first) nearest = first;
        if (nearest > last) nearest = last;
        return trimmed(nearest, static_cast<int>(n - p) - fraction);
    }
    return {"0", 0}; // not reached: the value's own digits lie between the halfway points
}

std::string specialText(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return value < 0 ? "-inf" : "inf";
}

// The value's exact whole part (the value is a whole number).
std::string exactWhole(double value) {
    if (value < EXACT_WHOLE_LIMIT) return digitsOf(static_cast<std::uint64_t>(value));
    const Binary b = binaryOf(value);
    const std::string digits = wholeDigits(b.mantissa, b.exponent);
    return b.exponent < 0 ? digits.substr(0, digits.size() - static_cast<size_t>(-b.exponent))
                          : digits;
}

std::string exponentText(int exponent) {
    std::string text = exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) text += '0';
    return text + std::to_string(magnitude);
}

// The shortest digits in fixed notation; a whole number with its exact digits, as printf's %f.
std::string fixedOf(double magnitude, const Decimal& d) {
    if (d.exponent >= 0) return exactWhole(magnitude);
    const int point = static_cast<int>(d.digits.size()) + d.exponent; // digits before the point
    if (point > 0)
        return d.digits.substr(0, static_cast<size_t>(point)) + "." +
               d.digits.substr(static_cast<size_t>(point));
    return "0." + std::string(static_cast<size_t>(-point), '0') + d.digits;
}

std::string scientificOf(const Decimal& d) {
    std::string text(1, d.digits[0]);
    if (d.digits.size() > 1) text.append(1, '.').append(d.digits, 1);
    return text + exponentText(d.exponent + static_cast<int>(d.digits.size()) - 1);
}

} // namespace

std::string shortestFloatText(double value) {
    if (!std::isfinite(value)) return specialText(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0";
    const double magnitude = std::fabs(value);
    const Decimal d = smallWhole(magnitude) ? trimmed(static_cast<std::uint64_t>(magnitude), 0)
                                            : shortestDecimal(magnitude);
    const std::string fixed = fixedOf(magnitude, d), scientific = scientificOf(d);
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

std::string fixedFloatText(double value) {
    if (!std::isfinite(value)) return specialText(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0";
    const double magnitude = std::fabs(value);
    if (smallWhole(magnitude)) return sign + digitsOf(static_cast<std::uint64_t>(magnitude));
    return sign + fixedOf(magnitude, shortestDecimal(magnitude));
}

std::string scientificFloatText(double value, int decimals) {
    if (!std::isfinite(value)) return specialText(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    const size_t wanted = static_cast<size_t>(decimals) + 1;
    if (value == 0) {
        std::string text = sign + "0";
        if (decimals > 0) text.append(1, '.').append(wanted - 1, '0');
        return text + "e+00";
    }
    const Binary b = binaryOf(std::fabs(value));
    std::string digits;
    int exponent = 0;
    if (const auto quick = wanted == 15 ? fifteenDigits(std::fabs(value)) : std::nullopt) {
        digits = quick->digits;
        exponent = quick->exponent + static_cast<int>(digits.size()) - 1;
    } else {
        digits = wholeDigits(b.mantissa, b.exponent);
        exponent = static_cast<int>(digits.size()) - 1 + (b.exponent < 0 ? b.exponent : 0);
    }
    if (digits.size() > wanted) {
        // Rounded half to even on the exact digits left out.
        const char next = digits[wanted];
        const bool rest = digits.find_first_not_of('0', wanted + 1) != std::string::npos;
        const bool up =
            next > '5' || (next == '5' && (rest || (digits[wanted - 1] - '0') % 2 == 1));
        digits.resize(wanted);
        if (up) {
            size_t i = wanted;
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    digits.resize(wanted, '0');
    std::string text = sign + digits[0];
    if (decimals > 0) text.append(1, '.').append(digits, 1);
    return text + exponentText(exponent);
}

} // namespace talvix::support
