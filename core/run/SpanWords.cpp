/*
 * Puts spans into words by thresholds tested in order, each unit chosen so that its count reads
 * well.
 */
#include "run/SpanWords.h"

#include "support/CheckedNumber.h"
#include "support/FigureText.h"

#include <cmath>

namespace kyr {

std::string spanWords(double days) {
    // Written as a negation so that NaN, too, becomes 0.
    if (!(days >= 0)) days = 0;
    if (days < 2) {
        // Below two days this is at most 48, so the conversion has a value to dereference.
        const long long hours = *talvix::support::checkedInteger<long long>(std::round(days * 24));
        return std::to_string(hours) + (hours == 1 ? " hour" : " hours");
    }
    // Past what a 64-bit count of days holds, no clock has run.
    const auto whole = talvix::support::checkedInteger<long long>(std::round(days));
    return whole ? std::to_string(*whole) + " days" : "? days";
}

std::string lifeWords(double days, double longestYears) {
    using talvix::support::roundedFigure;
    std::string about;
    // The cap comes first, whatever the unit. 60 days / 30.44 and 730 / 365.25 both round to 2, so
    // no "1 months" or "1 years" appears.
    if (days > longestYears * 365.25)
        about = "more than " + roundedFigure(longestYears, 0) + " years";
    else if (days < 60)
        about = "about " + roundedFigure(days, 0) + " days";
    else if (days < 730)
        about = "about " + roundedFigure(days / 30.44, 0) + " months";
    else
        about = "about " + roundedFigure(days / 365.25, 0) + " years";
    return about + " at this rate";
}

std::string agoWords(long long seconds) {
    // A negative age also lands here. Below, division drops the remainder: 7199 seconds is "1 h
    // ago".
    if (seconds < 60) return "just now";
    if (seconds < 3600) return std::to_string(seconds / 60) + " min ago";
    if (seconds < 2 * 86400) return std::to_string(seconds / 3600) + " h ago";
    return std::to_string(seconds / 86400) + " days ago";
}

} // namespace kyr
