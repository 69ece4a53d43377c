// A disk's verdict in its document: the summary, the reasons and their words.
#include "verdict/Verdict.h"

#include <cmath>

namespace kyr {

namespace {

// What would give a disk's health data where its bus keeps it: said only where something would.
std::string healthDataHelp(const DiskFacts& facts, const Json& disk) {
    // A device of the system's own making (a loop device over a file) has no health of its own.
    if (disk.contains("kind")) return {};
    if (!facts.healthHelp.empty()) return facts.healthHelp;
    const std::string bus = disk.value("bus", "");
    if (bus == "USB")
        return "connect the disk inside the computer (SATA or NVMe), or put it in a USB enclosure "
               "that passes SMART commands on: many do not";
    if (bus == "SCSI" || bus == "SAS" || bus == "RAID" || bus == "Fibre" || bus == "iSCSI")
        return "a RAID or SCSI controller keeps its disks' SMART data to itself: its maker's tool "
               "reads it, and on the board's own SATA or NVMe port the disk gives it here";
    if (bus == "Virtual" || bus == "FileBackedVirtual")
        return "the disk under it is on the machine that hosts this one: its health is read there";
    return {};
}

} // namespace

// Accepted remarks are joined by "; " inside one pair of brackets, as in "Health good (a; b)". The
// "Bad: " prefix matters beyond display: noticeFor cuts the summary two characters past its first
// colon to reword it.
std::string verdictSummary(const DiskVerdict& v) {
    if (v.verdict == Verdict::Good) {
        std::string accepted;
        for (const std::string& words : v.accepted)
            accepted += (accepted.empty() ? "" : "; ") + words;
        return accepted.empty() ? "Health good" : "Health good (" + accepted + ")";
    }
    // A caution or bad verdict that comes without reasons reads as unknown too, which keeps
    // front() below off an empty list.
    if (v.verdict == Verdict::Unknown || v.reasons.empty()) return "Health unknown";
    const Reason& first = v.reasons.front();
    return std::string(v.verdict == Verdict::Bad ? "Bad: " : "Caution: ") +
           (first.words.empty() ? first.text : first.words);
}

// The disk object must already hold its "kind" and "bus" when this is called, since the help for
// missing health data is chosen from them.
void addVerdict(Json& disk, const DiskFacts& facts) {
    const DiskVerdict v = judgeDisk(facts);
    disk[members::verdict] = verdictText(v.verdict);
    Json reasons = Json::array(), explained = Json::object();
    std::string reason;
    for (const auto& r : v.reasons) {
        reasons.push_back(r.text);
        reason += (reason.empty() ? "" : "; ") + r.text;
        std::string line = r.words.empty() ? r.text : r.words;
        if (!r.meaning.empty()) line += ": " + r.meaning;
        if (!r.advice.empty()) line += ". What to do: " + r.advice;
        // The size is read before the insertion, so the first reason gets key "1", the second "2".
        // noticeFor looks up "1" for the leading reason.
        explained[std::to_string(explained.size() + 1)] = line;
    }
    disk[members::reasons] = std::move(reasons);
    disk[members::reason] = reason;
    disk[members::summary] = verdictSummary(v);
    disk[members::explained] = std::move(explained);
    if (v.temperature) {
        const double t = *v.temperature;
        // A whole number is written as an integer: 41.0 becomes 41, while 41.5 stays a fraction.
        // The bound keeps the cast within the range of long long.
        if (t == std::floor(t) && std::fabs(t) < 1e9)
            disk[members::temperature] = static_cast<long long>(t);
        else
            disk[members::temperature] = t;
    }
    if (facts.asleep) disk[members::asleep] = true;
    // A sleeping disk gets no help text, as its data is missing because it was left asleep, not
    // because of its bus. An empty help leaves the member out.
    if (v.verdict == Verdict::Unknown && !facts.asleep && !hasHealthData(facts))
        if (std::string help = healthDataHelp(facts, disk); !help.empty())
            disk[members::healthHelp] = std::move(help);
}

} // namespace kyr
