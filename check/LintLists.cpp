#include "LintLists.h"

#include "config/ConfigKeys.h"
#include "config/ConfigTypes.h"

#include <vector>

namespace talvix::check {

using support::JsonValue;

namespace {

// A list's command words, as the plugin reads them: they name its run.
std::vector<std::string> commandWords(const JsonValue& list) {
    std::vector<std::string> words;
    if (const auto cmd = list.find(config::key::CMD); cmd && cmd->isArray())
        for (JsonValue w : *cmd)
            if (w.isString() || w.isNumber()) words.emplace_back(w.text());
    return words;
}

std::string listName(const JsonValue& list, size_t index) {
    const auto id = list.find(config::key::ID);
    if (id && (id->isString() || id->isNumber()) && !id->text().empty())
        return quoted(std::string(id->text()));
    return "lists[" + std::to_string(index) + "]";
}

// What a time limit of 0 empties: the run is made by the first list that names its command,
// and every list that shares the run gets its output.
std::string whatTimesOut(const JsonValue& list, const JsonValue& lists) {
    const auto words = commandWords(list);
    std::vector<std::string> sharing;
    size_t index = 0;
    bool first = true;
    for (JsonValue other : lists) {
        if (other.isObject() && commandWords(other) == words) {
            const bool self = other == list;
            if (sharing.empty() && !self) first = false;
            sharing.push_back(listName(other, index));
        }
        ++index;
    }
    if (!first)
        return ": it does not count, as " + sharing.front() +
               " makes the same run first with its own time limit";
    if (sharing.size() < 2) return ": the run times out at once and the list shows nothing";
    std::string names;
    for (size_t i = 0; i < sharing.size(); ++i)
        names += (i == 0 ? "" : i + 1 == sharing.size() ? " and " : ", ") + sharing[i];
    return ": the run times out at once, and the sections of every list that shares it (" + names +
           ") show nothing";
}

} // namespace

void lintTimeLimits(const JsonValue& list, const std::string& at, const JsonValue& lists,
                    Report& report) {
    // Read as the plugin reads them: anything but a whole number within 32 bits is 0.
    const int32_t timelimit = config::TcfDataList::ReadIntValue(list, config::key::TIMELIMIT);
    if (timelimit == 0)
        report.problem(at + ".timelimit " +
                       (list.find(config::key::TIMELIMIT) ? "reads as 0" : "is missing") +
                       whatTimesOut(list, lists));
    else if (timelimit < 0)
        report.problem(at + ".timelimit is negative: every run counts as timed out");
    if (config::TcfDataList::ReadIntValue(list, config::key::WAITTIMER) == -1)
        report.problem(at + ".waittimer is -1: the first wait has no end, so the time limit "
                            "no longer bounds the run");
}

} // namespace talvix::check
