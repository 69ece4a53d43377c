#include "Units.h"

#include "support/NumberFormat.h"
#include "support/NumberText.h"

#include <cmath>

namespace talvix::tree {

namespace {

const std::string& separator() {
    return support::defaultNumberFormat().decimalSeparator;
}

std::string decimals(double value, int count) {
    return support::formatDecimals(value, count, separator());
}

// 1024-based, as Explorer, df -h and lsblk count: "61.1 GiB".
std::string binary(double bytes) {
    static constexpr const char* PREFIXED[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (std::fabs(bytes) < 1024) return groupedWhole(bytes) + " bytes";
    double v = bytes / 1024;
    size_t k = 0;
    // Steps up also where rounding to one decimal would reach 1024.
    while (k + 1 < std::size(PREFIXED) && std::round(std::fabs(v) * 10) >= 10240)
        v /= 1024, ++k;
    return decimals(v, 1) + " " + PREFIXED[k];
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
    std::string digits = decimals(std::round(value), 0);
    const std::string& decimal = separator();
    const std::string group = decimal == "." ? "," : decimal == "," ? "." : " ";
    const size_t first = !digits.empty() && digits[0] == '-' ? 1 : 0;
    for (size_t at = digits.size(); at > first + 3;) {
        at -= 3;
        digits.insert(at, group);
    }
    return digits;
}

Shown showValue(const std::string& raw, std::string_view unit, std::string_view scale) {
    Shown s{raw, raw, std::nullopt, 0, {}};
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
    }
    const double x = *number;
    s.number = s.columnNumber = x;
    if (unit == "bytes") {
        s.shortText = binary(x);
        s.longText =
            std::fabs(x) < 1024 ? s.shortText : s.shortText + " (" + groupedWhole(x) + " bytes)";
        // The column holds the whole count: a 108 KiB loop disk and a 16 TiB array each read
        // right in it, sort right beside each other, and match lsblk -b and df -B1 digit for
        // digit. Total Commander shows shortText beside it.
        s.columnNumber = std::round(x);
        s.columnUnit = "bytes";
        return s;
    }
    if (unit == "percent") {
        s.shortText = s.longText = decimals(x, 1) + " %";
        s.columnUnit = "%";
    } else if (unit == "celsius") {
        s.shortText = s.longText = decimals(x, 1) + " \xC2\xB0"
                                                    "C";
        s.columnUnit = "\xC2\xB0"
                       "C";
    } else if (unit == "hours") {
        s.shortText = groupedWhole(x) + " hours";
        s.longText = std::fabs(x) >= 48
                         ? s.shortText + " (" + groupedWhole(std::trunc(x / 24)) + " days)"
                         : s.shortText;
        s.columnUnit = "hours";
    } else if (unit == "count") {
        s.shortText = s.longText = groupedWhole(x);
    } else if (!unit.empty()) {
        s.shortText = s.longText = decimals(x, 2) + " " + std::string(unit);
        s.columnUnit = unit;
    } else if (!scale.empty()) {
        s.shortText = s.longText = decimals(x, 2);
    }
    return s;
}

} // namespace talvix::tree
