/*
 * Turns an item's raw attribute texts into the labels, units and one-line text shown for it.
 * presentItem formats the attributes in order, collects their short texts by name and hands these
 * to expandTemplate when the entry has a template. expandTemplate and templateProblem both run on
 * walkTemplate, so checking and expanding follow one syntax. Expansion ignores the walk's result
 * and keeps what was built up to a fault; templateProblem is what reports one.
 */
#include "Presentation.h"

#include "Units.h"

#include <cmath>

namespace talvix::tree {

using config::TcfDataListContents;

namespace {

// Walks a template: calls literal(text) and name(attribute) in order, and part(open) at each
// bracket. False at the first fault.
template <class Literal, class Name, class Part>
bool walkTemplate(std::string_view text, Literal literal, Name name, Part part,
                  std::string* problem) {
    bool inPart = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '{') {
            // The name runs to the next "}", whatever is between, so a bracket inside braces
            // belongs to the name.
            const size_t close = text.find('}', i + 1);
            if (close == std::string_view::npos) {
                if (problem) *problem = "a \"{\" without its \"}\"";
                return false;
            }
            name(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '[' || c == ']') {
            // True for "[" inside a part and for "]" outside one, the two faults a bracket can
            // have.
            if ((c == '[') == inPart) {
                if (problem)
                    *problem = c == '[' ? "a \"[\" inside another" : "a \"]\" without its \"[\"";
                return false;
            }
            inPart = c == '[';
            part(inPart);
            ++i;
        } else {
            // A "}" without "{" is not searched for and stays literal text. The character at i is
            // none of the three, so next lies beyond i and the loop advances.
            const size_t next = text.find_first_of("{[]", i);
            literal(text.substr(i, next == std::string_view::npos ? next : next - i));
            i = next == std::string_view::npos ? text.size() : next;
        }
    }
    if (inPart && problem) *problem = "a \"[\" without its \"]\"";
    return !inPart;
}

} // namespace

std::string expandTemplate(std::string_view text, const StringDict& shortTexts) {
    // A part that starts or ends in the separator joins it to what stands before or after it:
    // where nothing does, the separator would dangle ("Health unknown, " of a disk without a
    // size).
    constexpr std::string_view SEPARATOR = ", ";
    // part holds the text inside brackets until the closing one; a part never closed therefore
    // does not reach out.
    std::string out, part;
    bool inPart = false, partComplete = true;
    size_t joinsAt = std::string::npos; // where the last part's separator stands in out
    walkTemplate(
        text, [&](std::string_view s) { (inPart ? part : out) += s; },
        [&](std::string_view name) {
            const auto value = shortTexts.find(name);
            if (!value)
                partComplete = false;
            else
                (inPart ? part : out) += *value;
        },
        [&](bool open) {
            // With nothing shown yet, ", 5 GB" from "[, {size}]" becomes "5 GB".
            if (!open && partComplete && out.empty() && part.rfind(SEPARATOR, 0) == 0)
                part.erase(0, SEPARATOR.size());
            if (!open && partComplete && !part.empty()) {
                out += part;
                const bool joins =
                    part.size() >= SEPARATOR.size() &&
                    part.compare(part.size() - SEPARATOR.size(), SEPARATOR.size(), SEPARATOR) == 0;
                joinsAt = joins ? out.size() - SEPARATOR.size() : std::string::npos;
            }
            inPart = open;
            part.clear();
            // Reset at both brackets, so a name missing outside brackets does not drop the part
            // after it.
            partComplete = true;
        },
        nullptr);
    // "[{health}, ][{size}]" with health "Good" and no size gives "Good, " and joinsAt 4; 4 + 2 is
    // the length of out, so "Good" remains. Any text added later makes the sum too small and the
    // separator stays.
    if (joinsAt != std::string::npos && joinsAt + SEPARATOR.size() == out.size())
        out.erase(joinsAt);
    return out;
}

std::string templateProblem(std::string_view text, std::vector<std::string>* names) {
    std::string problem;
    walkTemplate(
        text, [](std::string_view) {},
        [&](std::string_view name) {
            if (names) names->emplace_back(name);
        },
        [](bool) {}, &problem);
    return problem;
}

void presentItem(const TcfDataListContents& entry, const std::vector<size_t>& from, int calibration,
                 TdtSectionValues& item) {
    item.presented = true;
    StringDict shortTexts;
    size_t k = 0;
    for (const auto& [name, text] : item.attrs) {
        // from runs in step with item.attrs and needs an index for each attribute, in the same
        // order; an attribute added without one would shift the rules of those after it.
        const config::TcfValueRec& v = entry.values[from[k++]];
        std::string_view unit = v.unit;
        if (name == "value" && calibration >= 0 &&
            !entry.calibration.settings[static_cast<size_t>(calibration)].unit.empty())
            unit = entry.calibration.settings[static_cast<size_t>(calibration)].unit;
        const Shown s = showValue(std::string(text), unit, v.scale);
        // Hidden attributes are added as well, so a template can still use them.
        shortTexts.add(name, s.shortText);
        // An entry naming itself is ignored, as it would always equal itself and vanish. The raw
        // texts are compared, not the formatted ones.
        const auto same = v.unlessSameAs.empty() || v.unlessSameAs == name
                              ? std::nullopt
                              : item.attrs.find(v.unlessSameAs);
        if (!v.hidden && !(same && *same == text))
            item.shown.emplace_back(v.label.empty() ? name : v.label, s.longText);
        if (name == entry.where) item.where = s.longText;
        if (name == entry.number && s.number) {
            item.number = s.columnNumber;
            item.numberText = s.shortText;
            item.numberUnit = s.columnUnit;
            item.size = s.size;
        }
        // The first non-empty verdict in attribute order wins.
        if (unit == "verdict" && item.verdict.empty()) item.verdict = text;
    }
    // The template takes precedence over the display attribute. If neither applies, item.display
    // keeps what the caller put there.
    if (!entry.text.empty())
        item.display = expandTemplate(entry.text, shortTexts);
    else if (const auto shown = shortTexts.find(entry.display))
        item.display = *shown;
}

} // namespace talvix::tree
