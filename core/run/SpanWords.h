// Spans of time in a user's words, each form where it is read: the wording of spans lives here
// alone.
#pragma once

#include <string>

namespace kyr {

// A span in a reason or a change: "5 hours" below two days, then "12 days".
std::string spanWords(double days);

// A life left at the present rate: "about 40 days", "about 7 months", "about 6 years", "more
// than 50 years" past `longestYears`; each with " at this rate".
std::string lifeWords(double days, double longestYears);

// How long ago something was read, from its age in seconds: "just now", "4 min ago", "3 h ago",
// "2 days ago".
std::string agoWords(long long seconds);

} // namespace kyr
