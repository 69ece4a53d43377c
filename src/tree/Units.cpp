#include "Units.h"

#include "support/CheckedNumber.h"
#include "support/NumberFormat.h"
#include "support/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace talvix::tree {

namespace {

const std::string& separator() {
    return support::defaultNumberFormat().decimalSeparator;
}

std::string decimals(double value, int count) {
    return support::formatDecimals(value, count, separator());
}

// Digits with an optional "-" grouped by thousands.
std::string grouped(std::string digits) {
    const std::string& decimal = separator();
    const std::string group = decimal == "." ? "," : decimal == "," ? "." : " ";
    const size_t first = !digits.empty() && digits[0] == '-' ? 1 : 0;
    for (size_t at = digits.size(); at > first + 3;) {
        at -= 3;
        digits.insert(at, group);
    }
    return digits;
}

std::string truthWord(const std::string& raw) {
    if (raw == "true") return "yes";
    if (raw == "false") return "no";
    return raw;
}

std::string verdictWord(const std::string& raw) {
    if (raw == "good") return "Good";
    if (raw == "caution") return "Caution";
    if (raw == "bad") return "Bad";
    if (raw == "unknown") return "Unknown";
    return raw;
}

} // namespace

std::optional<double> readScale(std::string_view scale) {
    if (auto v = support::readNumber(scale, separator())) return v;
    return support::readNumber(scale, ".");
}

std::string groupedWhole(double value) {
    return grouped(decimals(std::round(value), 0));
}

namespace {

// The number as the text gives it, or as the scale made it: an unscaled number is written
// from its own digits, so that no text shows a digit the core never wrote.
struct Number {
    double value;
    const std::string* exact; // the raw text, when unscaled

    std::string text(int count) const {
        return exact ? *support::roundNumberText(*exact, count, separator())
                     : decimals(value, count);
    }
    std::string whole() const { return exact ? grouped(text(0)) : groupedWhole(value); }
};

// 1024-based, as Explorer, df -h and lsblk count: "61.1 GiB".
std::string binary(const Number& bytes) {
    static constexpr const char* PREFIXED[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (std::fabs(bytes.value) < 1024) return bytes.whole() + " bytes";
    double v = bytes.value / 1024;
    size_t k = 0;
    // Steps up also where rounding to one decimal would reach 1024.
    while (k + 1 < std::size(PREFIXED) && std::round(std::fabs(v) * 10) >= 10240)
        v /= 1024, ++k;
    return decimals(v, 1) + " " + PREFIXED[k];
}

// What the size column shows: the whole number, when it is one of 0 to 2^64 - 1.
std::optional<uint64_t> sizeOf(const Number& n) {
    if (n.exact) {
        const std::string digits = n.text(0);
        uint64_t v = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
        return v;
    }
    const double whole = std::round(n.value);
    return support::checkedInteger<uint64_t>(whole);
}

} // namespace

Shown showValue(const std::string& raw, std::string_view unit, std::string_view scale) {
    Shown s{raw, raw, std::nullopt, 0, {}, std::nullopt, false};
    if (unit == "yesno") {
        s.shortText = s.longText = truthWord(raw);
        return s;
    }
    if (unit == "verdict") {
        s.shortText = s.longText = verdictWord(raw);
        return s;
    }
    auto number = support::readNumber(raw, separator());
    if (!number) return s;
    if (!scale.empty()) {
        const auto factor = readScale(scale);
        if (!factor) return s;
        *number *= *factor;
        // Beyond the range of numbers: shown as it stands, as a number too big to read is.
        if (!std::isfinite(*number)) {
            s.scaledBeyondRange = true;
            return s;
        }
    }
    const Number n{*number, scale.empty() ? &raw : nullptr};
    const double x = *number;
    s.number = s.columnNumber = x;
    s.size = sizeOf(n);
    if (unit == "bytes") {
        s.shortText = binary(n);
        s.longText = std::fabs(x) < 1024 ? s.shortText : s.shortText + " (" + n.whole() + " bytes)";
        // The column holds the whole count: a 108 KiB loop disk and a 16 TiB array each read
        // right in it, sort right beside each other, and match lsblk -b and df -B1 digit for
        // digit. Total Commander shows shortText beside it.
        s.columnNumber = std::round(x);
        s.columnUnit = "bytes";
        return s;
    }
    if (unit == "percent") {
        s.shortText = s.longText = n.text(1) + " %";
        s.columnUnit = "%";
    } else if (unit == "celsius") {
        s.shortText = s.longText = n.text(1) + " \xC2\xB0"
                                               "C";
        s.columnUnit = "\xC2\xB0"
                       "C";
    } else if (unit == "hours") {
        s.shortText = n.whole() + " hours";
        s.longText = std::fabs(x) >= 48
                         ? s.shortText + " (" + groupedWhole(std::trunc(x / 24)) + " days)"
                         : s.shortText;
        s.columnUnit = "hours";
    } else if (unit == "count") {
        s.shortText = s.longText = n.whole();
    } else if (!unit.empty()) {
        s.shortText = s.longText = n.text(2) + " " + std::string(unit);
        s.columnUnit = unit;
    } else if (!scale.empty()) {
        s.shortText = s.longText = n.text(2);
    }
    return s;
}

} // namespace talvix::tree
