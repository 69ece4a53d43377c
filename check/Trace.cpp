/*
 * Turns the callbacks of a tree construction into indented report lines, one block per list. Some
 * callbacks bring facts that belong to a line not yet written, so these are held back: a run
 * problem until the next listOutput, calibration results until the next item. The code therefore
 * relies on the builder calling runProblem before the list it concerns and calibration before its
 * item. The list and contents counters give the numbers shown in the report.
 */
#include "Trace.h"
#include "DocumentPaths.h"

#include "support/NumberFormat.h"
#include "support/NumberText.h"
#include "tree/Units.h"

#include <algorithm>

namespace talvix::check {

void Trace::runProblem(const config::TcfDataListRec& runBy, const std::string& why,
                       const std::vector<std::string>& lists) {
    // Only the latest problem is held, and the limit noted is that of the list whose run it was,
    // which may differ from the limit of the list reported next.
    runProblem_ = RunProblem{runBy.timelimit <= 0, why, lists};
}

void Trace::listOutput(const config::TcfDataListRec& list, const std::string& output, bool cached,
                       bool isObject) {
    // Both counters are raised before they are printed, so numbering starts at 1; that of the
    // contents starts afresh with each list.
    ++list_;
    contents_ = 0;
    const std::optional<RunProblem> problem = std::move(runProblem_);
    // An optional that was moved from still counts as filled, so without the reset this problem
    // would be reported again for the next list.
    runProblem_.reset();
    report_.line("list " + std::to_string(list_) + " " + quoted(list.id) + ":");
    std::string what = cached ? "the output of an earlier list with the same command"
                              : "the output of its own run";
    what += " (" + std::to_string(output.size()) + " bytes)";
    // The time limit that matters is that of the list that started the run. With a problem at hand
    // runByLimit tells it; without one, the list's own limit counts only if the output is not
    // cached, since a list that reuses output started no run.
    if (output.empty() && (problem ? problem->runByLimit : list.timelimit <= 0 && !cached))
        what += ": nothing, because a time limit of 0 or below runs out before the core answers";
    else if (!isObject && problem)
        what += (output.empty() ? ": nothing: " : ": ") + problem->why;
    else if (output.empty())
        what += ": nothing, because the run failed, timed out or wrote nothing";
    else if (!isObject)
        what += ": not a JSON object";
    report_.line(what, 1);
    // Said once, at the run's own list.
    if (!cached && problem && problem->lists.size() > 1) {
        std::string others;
        // Starts at 1 because the first name stands for the run's own list, whose block this is.
        // Lists A, B, C and D give: "B", "C" and "D".
        for (size_t i = 1; i < problem->lists.size(); ++i)
            others += std::string(i == 1                           ? ""
                                  : i + 1 == problem->lists.size() ? " and "
                                                                   : ", ") +
                      quoted(problem->lists[i]);
        report_.line("the lists that share this run show nothing either: " + others, 1);
    }
    if (!isObject) report_.line("no section: nothing to read from", 1);
}

void Trace::contentsNode(const config::TcfDataListContents& entry, tree::NodeReached node) {
    ++contents_;
    std::string path;
    for (const auto& p : entry.path)
        path += (path.empty() ? "" : ", ") + p;
    // TopObject is the fallback when the path led nowhere, so it is worded as a miss rather than
    // as a place reached.
    const char* reached = node == tree::NodeReached::TopObject
                              ? "the top object, because no name of it led to an object or array"
                          : node == tree::NodeReached::Array
                              ? "an array: one item per element"
                              : "an object: one item named by its id";
    // What the path names in the core's own document, by its table of members.
    std::string meant;
    // The meaning is left out for the top object, because the path did not lead there and
    // describing its member would mislead.
    if (const members::Member* m = memberAtPath(entry.path);
        m != nullptr && node != tree::NodeReached::TopObject)
        meant = std::string(", the core's ") + m->name + ": " + m->meaning;
    report_.line("contents " + std::to_string(contents_) + " " + quoted(entry.id) + ": path [" +
                     path + "] reaches " + reached + meant,
                 1);
}

void Trace::calibration(const config::TcfDataListContents&, const std::string& id,
                        const std::string& raw, int pattern, const std::string& result,
                        bool failed) {
    // A negative pattern means that no calibration matched. Otherwise it is an index from 0, shown
    // from 1: pattern 0 is reported as calibration 1.
    if (pattern < 0)
        pendingCalibrations_.push_back("value " + quoted(raw) + " (id " + quoted(id) +
                                       "): no calibration applies");
    else if (failed)
        pendingCalibrations_.push_back("value " + quoted(raw) + " (id " + quoted(id) +
                                       "): calibration " + std::to_string(pattern + 1) +
                                       " failed, the raw value stays");
    else
        pendingCalibrations_.push_back("value " + quoted(raw) + " (id " + quoted(id) + ") -> " +
                                       quoted(result) + " by calibration " +
                                       std::to_string(pattern + 1));
}

namespace {

// What a file-like item's copy-out writes, for its item line.
std::string fileText(const tree::TdtSectionValues& item) {
    if (!item.file) return {};
    // Lines are counted by their line feeds, so "a\nb\n" makes 2.
    const auto lines = std::count(item.file->begin(), item.file->end(), '\n');
    return "; copied out, a file of " + std::to_string(lines) + " lines" +
           (item.extension.empty() ? std::string()
                                   : ", its name ending in " + quoted(item.extension));
}

} // namespace

void Trace::item(const config::TcfDataListContents& entry, const tree::TdtSectionValues& item,
                 bool kept) {
    if (kept) {
        report_.line(
            "item " + quoted(item.name) + ": " + std::to_string(item.attrs.size()) + " attributes" +
                (item.display.empty() ? ", no shown value" : ", shows " + quoted(item.display)) +
                fileText(item),
            2);
    } else if (!item.attrs.empty()) {
        // An item that was dropped although it has attributes can only be told apart by them, so
        // this test must come before the general message.
        report_.line("item " + quoted(item.name) + ": dropped, its file path leads to no array", 2);
    } else {
        report_.line("item " + quoted(item.name) + ": dropped, no attribute was found", 2);
    }
    // The calibrations came in before their item, but are written below its line and one step
    // deeper. This is done for dropped items too, where they may help to explain the loss.
    for (const auto& c : pendingCalibrations_)
        report_.line(c, 3);
    // Without this the next item would repeat these lines as its own.
    pendingCalibrations_.clear();
    if (kept && item.presented) numbersOutOfRange(entry, item);
}

// Goes through the entry's values again and reports those whose number, as scaled or as written,
// is too large or too small to hold. Values with neither a unit nor a scale, and those the item
// has no attribute for, are passed over.
void Trace::numbersOutOfRange(const config::TcfDataListContents& entry,
                              const tree::TdtSectionValues& item) {
    const std::string& separator = support::defaultNumberFormat().decimalSeparator;
    for (size_t i = 0; i < entry.values.size(); ++i) {
        const config::TcfValueRec& v = entry.values[i];
        if (v.unit.empty() && v.scale.empty()) continue;
        const std::optional<std::string_view> found = item.attrs.find(v.getName());
        if (!found) continue;
        const std::string raw(*found);
        const std::string member = "values[" + std::to_string(i) + "]";
        // Works the value out once more just to learn whether the scale was what took it out of
        // range.
        if (tree::showValue(raw, v.unit, v.scale).scaledBeyondRange) {
            report_.line(member + ".scale " + quoted(v.scale) + " takes " + quoted(raw) +
                             " beyond the range of numbers: it is shown as it stands, with no "
                             "number",
                         3);
            // One line per value is enough: the test of the unscaled text below is skipped.
            continue;
        }
        // The range test gets a text with a point, whatever the user's separator: with a comma,
        // "1,5e999" is tested as "1.5e999". The message still quotes raw as it was.
        std::string dotted = raw;
        if (separator != ".")
            if (const size_t at = dotted.find(separator); at != std::string::npos)
                dotted.replace(at, separator.size(), ".");
        // Both tests are needed: text that is simply not a number also fails to read, but is no
        // matter of range.
        if (!support::readNumber(raw, separator) && support::beyondDoubleRange(dotted))
            report_.line(member + " " + quoted(raw) +
                             " is beyond the range of numbers: it is shown as it stands, with "
                             "no number",
                         3);
    }
}

void Trace::section(const config::TcfDataListRec& list, size_t items) {
    if (items == 0) {
        report_.line("no section: no item with an attribute", 1);
        return;
    }
    report_.line("section " + quoted(list.id) + " with " + std::to_string(items) + " items", 1);
}

void Trace::renamed(const std::string& section, const std::string& before, const std::string& after,
                    const std::string& why) {
    // An empty section name means that a section itself was renamed; otherwise the names are those
    // of something inside that section.
    const std::string what = section.empty() ? "section " : "in " + quoted(section) + ": ";
    report_.line("renamed " + what + quoted(before) + " -> " + quoted(after) + " (" + why + ")", 1);
}

} // namespace talvix::check
