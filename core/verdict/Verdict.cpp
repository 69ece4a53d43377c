/*
 * Turns the facts read of a disk into a verdict and its reasons. judgeDisk walks the table of
 * verdictRules in order; a rule's check appends one Reason per hit, and a rule that appended
 * anything raises the verdict to at least its own. Accepted counts cut across this: a count's rule
 * stays silent while the count is no higher than what the user accepted, and countsAccepted lists
 * it as a note instead. acceptableCounts has to pick the same counts as those rules, or one could
 * fall silent without its note.
 */
#include "verdict/Verdict.h"
#include "verdict/Attributes.h"

#include "run/SpanWords.h"

#include "support/CheckedNumber.h"
#include "support/FigureText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

namespace kyr {

namespace {

using talvix::support::reasonFigure;

// "Current Pending Sector Count (C5)"
std::string attributeLabel(const AtaAttributeFacts& a) {
    // The hex number follows whether or not the attribute has a name, so an unnamed 197 still
    // reads "Attribute (C5)".
    return (a.name.empty() ? "Attribute" : a.name) + " (" + ataAttributeNumber(a.id) + ")";
}

std::string attributeName(const AtaAttributeFacts& a) {
    // The words of a reason carry no hex number, so an unnamed 197 becomes "attribute 197" here,
    // in decimal.
    return a.name.empty() ? "attribute " + std::to_string(a.id) : a.name;
}

// The attributes that measure a temperature: what one at its threshold is about.
bool measuresTemperature(const AtaAttributeFacts& a) {
    // The same two numbers that the table in Attributes.cpp gives in celsius; one added there
    // needs adding here, or its reason gives no advice on cooling.
    return a.id == 190 || a.id == 194;
}

constexpr const char* REPLACE = "back up your data now and replace the drive";
constexpr const char* WATCH_SECTORS = "back up what matters now, and watch whether the count grows";

// The pointer leads into f.accepted, so it holds only while the facts stay alive and unchanged. Of
// two entries with one key the first wins; null means nothing was accepted.
const AcceptedCount* accepted(const DiskFacts& f, const std::string& key) {
    for (const AcceptedCount& a : f.accepted)
        if (a.key == key) return &a;
    return nullptr;
}

std::uint64_t mediaErrorCount(const DiskFacts& f) {
    return f.nvme ? f.nvme->mediaErrors.value_or(0) : 0;
}

// What came since the count was accepted: " (+1 since accepted 8 on 2027-01-04)" in a reason's
// text, ", +1 since accepted" in its words; nothing where none was accepted.
std::string sinceAccepted(const AcceptedCount* ok, std::uint64_t count, bool text) {
    if (!ok) return "";
    // The subtraction is unsigned, so callers must first leave for a count at or below the
    // accepted one: 9 against 8 gives +1, but 7 against 8 would wrap to a huge number.
    const std::string more = "+" + std::to_string(count - ok->count) + " since accepted";
    if (!text) return ", " + more;
    return " (" + more + " " + std::to_string(ok->count) + " on " + ok->date + ")";
}

// The counts that stand where the user accepted them: each a note, "8 reallocated sectors
// accepted on 2027-01-04".
std::vector<std::string> acceptedWords(const DiskFacts& f) {
    std::vector<std::string> words;
    // A count that fell is still covered: with 8 accepted, 6 is noted and 9 is left to its rule.
    // Zeros are not in acceptableCounts, so a count back at 0 gives no note.
    for (const auto& [key, count] : acceptableCounts(f))
        if (const AcceptedCount* ok = accepted(f, key); ok && count <= ok->count)
            words.push_back(acceptedCountWords(key, count) + " accepted on " + ok->date);
    return words;
}

// Shaped like a rule's check, but judgeDisk calls it after the table, so its notes do not touch
// the verdict.
void countsAccepted(const DiskFacts& f, std::vector<Reason>& reasons) {
    for (std::string& words : acceptedWords(f))
        reasons.push_back({words, words, "you accepted this count; it has not grown since",
                           "nothing while it stays; one more and the disk is in caution again"});
}

void smartStatusFailing(const DiskFacts& f, std::vector<Reason>& reasons) {
    if (f.smartFailing.value_or(false))
        reasons.push_back({"SMART status: failing", "SMART status failing",
                           "the drive's own self-monitoring predicts that it will fail soon",
                           REPLACE});
}

void ataFailingNow(const DiskFacts& f, std::vector<Reason>& reasons) {
    // Nothing is compared again here: the state decides. FailingNow must come with current and
    // threshold filled, as both are read without a check.
    for (const auto& a : f.ata)
        if (a.preFailure && a.state == AtaState::FailingNow)
            reasons.push_back({attributeLabel(a) + " value " + reasonFigure(*a.current) +
                                   " <= threshold " + reasonFigure(*a.threshold) + ": failing now",
                               attributeName(a) + " failing",
                               "an attribute that its maker counts toward failure is at the "
                               "drive's limit",
                               REPLACE});
}

// Old-age attributes tell of wear and conditions: at their threshold a drive is marginal, not
// failing, as the drive's own overall assessment counts only pre-failure attributes.
void ataOldAgeAtThreshold(const DiskFacts& f, std::vector<Reason>& reasons) {
    for (const auto& a : f.ata) {
        // Takes the same state as ataFailingNow but without the pre-failure flag, so an attribute
        // can hit only one of the two rules.
        if (a.preFailure || a.state != AtaState::FailingNow) continue;
        const bool hot = measuresTemperature(a);
        reasons.push_back(
            {attributeLabel(a) + " value " + reasonFigure(*a.current) + " <= threshold " +
                 reasonFigure(*a.threshold) + ": old-age attribute at its threshold" +
                 (hot ? " (temperature)" : ""),
             hot ? "temperature at the drive's limit" : attributeName(a) + " at its limit",
             hot ? "the drive is as hot as its maker allows; an old-age attribute, so a sign "
                   "of conditions, not of a fault"
                 : "an attribute of wear or conditions is at the drive's limit; its maker does "
                   "not count it toward failure",
             hot ? "improve the drive's cooling (airflow, fewer drives side by side) and watch "
                   "the value"
                 : "watch the value, and keep your backups current"});
    }
}

void ataFailedInThePast(const DiskFacts& f, std::vector<Reason>& reasons) {
    // A value of 60 with a worst of 8 and a threshold of 10 is such a case. The state must come
    // with worst and threshold filled, as both are read without a check.
    for (const auto& a : f.ata)
        if (a.preFailure && a.state == AtaState::FailedInThePast)
            reasons.push_back({attributeLabel(a) + " worst " + reasonFigure(*a.worst) +
                                   " <= threshold " + reasonFigure(*a.threshold) +
                                   ": failed in the past",
                               attributeName(a) + " failed in the past",
                               "an attribute that its maker counts toward failure was at the "
                               "drive's limit once, and is above it now",
                               "back up what matters and watch the drive"});
}

// The old-age twin of ataFailedInThePast, listed as a note: a drive that was too hot once stays
// good, while the same history in a pre-failure attribute brings caution.
void ataOldAgeFailedInThePast(const DiskFacts& f, std::vector<Reason>& reasons) {
    for (const auto& a : f.ata)
        if (!a.preFailure && a.state == AtaState::FailedInThePast)
            reasons.push_back({attributeLabel(a) + " worst " + reasonFigure(*a.worst) +
                                   " <= threshold " + reasonFigure(*a.threshold) +
                                   ": old-age attribute at its threshold in the past",
                               attributeName(a) + " at its limit once",
                               "an old-age attribute was at the drive's limit once (for the "
                               "temperatures: the drive was that hot); it is not now",
                               "nothing, unless it happens again"});
}

// A value of 0, 254 or 255 is none: the drive gives nothing to set against its threshold, so
// the attribute says neither that the drive fails nor that it is well.
void ataNoValidValue(const DiskFacts& f, std::vector<Reason>& reasons) {
    for (const auto& a : f.ata)
        if (a.state == AtaState::NoValidValue)
            reasons.push_back({attributeLabel(a) + " value " +
                                   (a.current ? reasonFigure(*a.current) : std::string("unread")) +
                                   ", threshold " + reasonFigure(a.threshold.value_or(0)) +
                                   ": no valid value, not judged",
                               attributeName(a) + " without a valid value",
                               "the drive gives a value that counts as none (valid ones run from "
                               "1 to 253), so it cannot be set against its threshold",
                               "nothing for this attribute; the drive's own status and its other "
                               "attributes still judge it"});
}

// Published fleet statistics name a growing count of remapped, pending or unreadable sectors as
// the strongest sign of a coming failure: more than the count itself.
void ataSectorsGrew(const DiskFacts& f, std::vector<Reason>& reasons) {
    for (const CounterGrowth& g : f.growth) {
        // A count that stood still or fell is no growth; this also keeps the unsigned differences
        // below from wrapping.
        if (g.to <= g.from) continue;
        const auto a = std::find_if(f.ata.begin(), f.ata.end(),
                                    [&](const AtaAttributeFacts& x) { return x.id == g.id; });
        // The growth carries only the attribute's number. Its name comes from the attributes, so
        // growth in one that was not read now is dropped.
        if (a == f.ata.end()) continue;
        // What the user accepted is no growth: only what came since.
        const AcceptedCount* ok = accepted(f, acceptedKey(g.id));
        // The accepted count becomes the start only if it is not below the history's. Growth from
        // 5 to 9 with 8 accepted counts from 8, as +1 since accepted; growth from 10 to 12 with 8
        // accepted counts from 10, as +2 in the days between.
        const bool sinceAccepted = ok && ok->count >= g.from;
        const std::uint64_t from = sinceAccepted ? ok->count : g.from;
        if (g.to <= from) continue;
        const std::string span =
            sinceAccepted ? "since accepted on " + ok->date : "in " + spanWords(g.days);
        reasons.push_back({attributeLabel(*a) + " " + std::to_string(from) + " → " +
                               std::to_string(g.to) + " " + span,
                           "+" + std::to_string(g.to - from) + " " +
                               sectorWords(g.id, g.to - from) +
                               (sinceAccepted ? " since accepted" : " " + span),
                           "the drive keeps finding bad sectors: a growing count is the "
                           "strongest published sign of a coming failure",
                           "back up your data now, and plan to replace the drive"});
    }
}

// Judges the standing count whatever its history, so a count that is growing can give a reason
// here and another in ataSectorsGrew.
void ataBadSectors(const DiskFacts& f, std::vector<Reason>& reasons) {
    for (const auto& a : f.ata) {
        // There is no count for any attribute but 05, C5 and C6, for a missing raw value, or where
        // the maker or the source gives another meaning. For 05 a raw 0x000500000008 counts as 8.
        const auto count = sectorCount(f, a);
        if (!count || *count == 0) continue;
        const AcceptedCount* ok = accepted(f, acceptedKey(a.id));
        // Leaves the count to countsAccepted, and keeps the subtraction in sinceAccepted from
        // wrapping.
        if (ok && *count <= ok->count) continue;
        const std::string n = std::to_string(*count);
        Reason r{attributeLabel(a) + " raw " + n + " > 0" + sinceAccepted(ok, *count, true), "", "",
                 WATCH_SECTORS};
        r.words = n + " " + sectorWords(a.id, *count) + sinceAccepted(ok, *count, false);
        if (a.id == 0x05) {
            r.meaning = "sectors that failed and that the drive has replaced with spares";
        } else if (a.id == 0xC5) {
            r.meaning = "sectors the drive could not read; it replaces them when they are next "
                        "written";
        } else {
            r.meaning = "sectors the drive found unreadable in its own scan";
        }
        reasons.push_back(std::move(r));
    }
}

void udisksBadSectors(const DiskFacts& f, std::vector<Reason>& reasons) {
    if (f.badSectors.value_or(0) == 0) return;
    // It is the presence of a count that matters, not its size: a C5 at 0 also silences udisks2's
    // figure, so the same sectors are not judged from two sources.
    for (const auto& a : f.ata)
        if (sectorCount(f, a)) return; // the attributes count them
    const AcceptedCount* ok = accepted(f, ACCEPTED_BAD_SECTORS);
    if (ok && *f.badSectors <= ok->count) return;
    const std::string n = std::to_string(*f.badSectors);
    reasons.push_back({"Bad sectors " + n + " > 0" + sinceAccepted(ok, *f.badSectors, true),
                       n + " bad sectors" + sinceAccepted(ok, *f.badSectors, false),
                       "sectors that udisks2 counts as bad on the drive", WATCH_SECTORS});
}

bool warningSet(const DiskFacts& f, unsigned bit) {
    return f.nvme && (f.nvme->criticalWarning & (1u << bit));
}

void nvmeCriticalWarning(const DiskFacts& f, std::vector<Reason>& reasons) {
    // Goes through the whole byte, as bits 6 and 7 have no row in the table yet still count as
    // bad, under the text "reserved". The temperature bit belongs to nvmeTemperatureWarning, which
    // brings only caution.
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (bit == NVME_TEMPERATURE_BIT || !warningSet(f, bit)) continue;
        const bool known = bit < std::size(NVME_WARNING_BITS);
        const char* text = known ? NVME_WARNING_BITS[bit].text : "reserved";
        reasons.push_back({"Critical Warning bit " + std::to_string(bit) + ": " + text,
                           known ? NVME_WARNING_BITS[bit].words : "critical warning",
                           std::string("the drive warns: ") + text, REPLACE});
    }
}

void nvmeTemperatureWarning(const DiskFacts& f, std::vector<Reason>& reasons) {
    // A warning of 0x03 hits this rule and, through bit 0, nvmeCriticalWarning too; the verdict is
    // then bad.
    if (warningSet(f, NVME_TEMPERATURE_BIT))
        reasons.push_back({"Critical Warning bit 1: temperature out of range",
                           "temperature out of range",
                           "the drive is outside the temperatures it is made for",
                           "improve its cooling (airflow, a heatsink) and watch the temperature"});
}

void nvmeSpareBelowThreshold(const DiskFacts& f, std::vector<Reason>& reasons) {
    if (!f.nvme || !f.nvme->availableSpare || !f.nvme->availableSpareThreshold) return;
    const int spare = *f.nvme->availableSpare, threshold = *f.nvme->availableSpareThreshold;
    // Only strictly below counts: a spare of 10 against a threshold of 10 gives nothing, 9 gives a
    // reason.
    if (spare < threshold)
        reasons.push_back(
            {"Available Spare " + reasonFigure(spare) + " % < threshold " +
                 reasonFigure(threshold) + " %",
             "spare " + reasonFigure(spare) + " %, below " + reasonFigure(threshold) + " %",
             "the drive has used up the spare blocks that replace worn ones", REPLACE});
}

void nvmeWornOut(const DiskFacts& f, std::vector<Reason>& reasons) {
    // The figure is life spent, not life left: 89 gives nothing, 90 leaves 10 %, and figures past
    // 100 hit as well.
    if (f.nvme && f.nvme->percentageUsed && *f.nvme->percentageUsed >= 90)
        reasons.push_back({"Percentage Used " + reasonFigure(*f.nvme->percentageUsed) +
                               " % >= 90 % (life left 10 % or less)",
                           reasonFigure(*f.nvme->percentageUsed) + " % of its rated life used",
                           "the drive has taken most of the writes its maker rates it for",
                           "plan to replace the drive, and keep your backups current"});
}

void nvmeMediaErrors(const DiskFacts& f, std::vector<Reason>& reasons) {
    if (!f.nvme || !(f.nvme->mediaErrors.value_or(0) > 0)) return;
    const AcceptedCount* ok = accepted(f, ACCEPTED_MEDIA_ERRORS);
    const auto count = mediaErrorCount(f);
    if (ok && count <= ok->count) return;
    reasons.push_back(
        {"Media and Data Integrity Errors " + std::to_string(*f.nvme->mediaErrors) + " > 0" +
             sinceAccepted(ok, count, true),
         std::to_string(*f.nvme->mediaErrors) + " media errors" + sinceAccepted(ok, count, false),
         "the drive could not recover data it read",
         "back up what matters, run a self-test, and watch whether the count grows"});
}

// A limit below 30 °C is no limit (drives that give none report 0): no drive is made to
// warn in a cool room.
constexpr double LOWEST_LIMIT = 30;

// Exactly 30 is still a limit. A warning of 0 becomes none, and so temperatureAtWarning turns to
// the critical limit instead.
std::optional<double> limit(const std::optional<double>& value) {
    if (value && *value >= LOWEST_LIMIT) return value;
    return std::nullopt;
}

void temperatureAtWarning(const DiskFacts& f, std::vector<Reason>& reasons) {
    constexpr const char* COOL = "improve the drive's cooling and watch the temperature";
    for (const auto& t : f.temperatures) {
        const std::string name = t.name.empty() ? "Temperature" : t.name;
        const std::string now = reasonFigure(t.celsius) + " °C";
        const auto warning = limit(t.warning), critical = limit(t.critical);
        // The first match wins, so a sensor gives at most one reason. With warning 70 and critical
        // 80, 85 °C is reported against 70; critical is used only where there is no usable
        // warning, and the alarm only where neither comparison hit.
        if (warning && t.celsius >= *warning)
            reasons.push_back(
                {name + " " + now + " >= warning threshold " + reasonFigure(*warning) + " °C",
                 "hot: " + now + ", limit " + reasonFigure(*warning) + " °C",
                 "the drive is at or past the temperature its maker warns at", COOL});
        else if (!warning && critical && t.celsius >= *critical)
            reasons.push_back(
                {name + " " + now + " >= critical threshold " + reasonFigure(*critical) + " °C",
                 "hot: " + now + ", limit " + reasonFigure(*critical) + " °C",
                 "the drive is at or past its critical temperature", COOL});
        else if (t.alarm)
            reasons.push_back({name + " " + now + ": the sensor's alarm is set",
                               "temperature alarm at " + now,
                               "the sensor says the drive is outside its temperature limits",
                               "keep the drive within its temperatures, and watch them"});
    }
}

void selfTestFailed(const DiskFacts& f, std::vector<Reason>& reasons) {
    if (f.selfTest && f.selfTest->result == SelfTestFacts::Result::Failed)
        reasons.push_back({"last self-test: " + f.selfTest->what,
                           "last self-test: " + f.selfTest->what,
                           "the drive's own test of itself found a fault", REPLACE});
}

void selfTestAborted(const DiskFacts& f, std::vector<Reason>& reasons) {
    if (f.selfTest && f.selfTest->result == SelfTestFacts::Result::Aborted)
        reasons.push_back({"last self-test: " + f.selfTest->what, "last self-test did not finish",
                           "the last self-test was stopped before its end; it says nothing of "
                           "the drive",
                           "run it again for its result"});
}

void controllerDead(const DiskFacts& f, std::vector<Reason>& reasons) {
    // Only the exact word counts; "live", "resetting" and an empty state give nothing. No health
    // log is needed, so a dead controller is bad even where nothing else was read.
    if (f.controllerState == "dead")
        reasons.push_back({"NVMe controller state: dead", "controller dead",
                           "the drive's controller no longer answers the system",
                           "copy off what can still be read, and replace the drive"});
}

} // namespace

// What counts is that something was read, not what it says: a smartFailing of false is data.
// Temperatures, a self-test or udisks2's bad sectors alone are not, so judgeDisk does not write
// "no warnings" for them.
bool hasHealthData(const DiskFacts& f) {
    return f.smartFailing.has_value() || !f.ata.empty() || f.nvme.has_value();
}

// There is no default label, so compilers that check switches can point out a verdict added
// without a text. Unknown leaves the switch for the last return.
const char* verdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Good:
        return "good";
    case Verdict::Caution:
        return "caution";
    case Verdict::Bad:
        return "bad";
    case Verdict::Unknown:
        break;
    }
    return "unknown";
}

const char* ruleVerdictText(const VerdictRule& rule) {
    return rule.verdict == Verdict::Good ? "note" : verdictText(rule.verdict);
}

// Built on the first call and kept until the program ends, so the reference stays valid. The order
// sets the order of the reasons and not the verdict, which judgeDisk takes as a maximum; a new
// rule belongs beside those of its own verdict.
const std::vector<VerdictRule>& verdictRules() {
    static const std::vector<VerdictRule> rules = {
        {"SMART status", "the drive says it is failing", Verdict::Bad, smartStatusFailing},
        {"ATA pre-failure attribute: value, threshold", "value <= threshold, threshold not 0",
         Verdict::Bad, ataFailingNow},
        {"NVMe Critical Warning", "any bit but bit 1 set", Verdict::Bad, nvmeCriticalWarning},
        {"NVMe Available Spare, Available Spare Threshold", "spare < threshold", Verdict::Bad,
         nvmeSpareBelowThreshold},
        {"last self-test", "ended in a failure", Verdict::Bad, selfTestFailed},
        {"NVMe controller state", "dead", Verdict::Bad, controllerDead},
        {"ATA old-age attribute: value, threshold", "value <= threshold, threshold not 0",
         Verdict::Caution, ataOldAgeAtThreshold},
        {"ATA pre-failure attribute: worst, threshold", "worst <= threshold, threshold not 0",
         Verdict::Caution, ataFailedInThePast},
        {"ATA attributes 05, C5, C6: raw, in the disk's history",
         "the count grew within the last 30 days", Verdict::Caution, ataSectorsGrew},
        {"ATA attributes 05, C5, C6: raw",
         "count > 0 (05: its low 16 bits), unless the drive's maker or udisks2 names the "
         "attribute otherwise",
         Verdict::Caution, ataBadSectors},
        {"udisks2's count of bad sectors", "> 0, where no attribute 05, C5, C6 counts them",
         Verdict::Caution, udisksBadSectors},
        {"NVMe Percentage Used", ">= 90", Verdict::Caution, nvmeWornOut},
        {"NVMe Media and Data Integrity Errors", "> 0", Verdict::Caution, nvmeMediaErrors},
        {"NVMe Critical Warning", "bit 1 (temperature) set", Verdict::Caution,
         nvmeTemperatureWarning},
        {"temperature, the drive's warning threshold",
         ">= warning (critical where no warning is given; a limit below 30 °C is none), or "
         "the sensor's alarm set",
         Verdict::Caution, temperatureAtWarning},
        {"ATA old-age attribute: worst, threshold", "worst <= threshold, value above it",
         Verdict::Good, ataOldAgeFailedInThePast},
        {"ATA attribute: value, threshold", "value 0, 254 or 255 (none), threshold not 0",
         Verdict::Good, ataNoValidValue},
        {"last self-test", "aborted or interrupted", Verdict::Good, selfTestAborted},
    };
    return rules;
}

DiskVerdict judgeDisk(const DiskFacts& facts) {
    DiskVerdict v;
    // Leaves before any rule runs, whatever facts were filled in: the verdict stays Unknown and
    // this is the one reason.
    if (facts.asleep) {
        v.reasons.push_back({"in standby", "", "", ""});
        return v;
    }
    if (!facts.temperatures.empty()) v.temperature = facts.temperatures.front().celsius;
    // Bad rules come first in the table, then caution, then the notes: the worst reasons lead.
    for (const VerdictRule& rule : verdictRules()) {
        // A hit shows only as a longer list, so a check may append but must not remove reasons, or
        // its verdict would go uncounted.
        const size_t before = v.reasons.size();
        rule.check(facts, v.reasons);
        // The maximum relies on the enum's order, Unknown, Good, Caution, Bad; a note can
        // therefore not lower a caution.
        if (v.reasons.size() > before) v.verdict = std::max(v.verdict, rule.verdict);
    }
    // Not a rule of the table: what the user accepted of the rules' counts, noted as they are.
    countsAccepted(facts, v.reasons);
    const bool health = hasHealthData(facts);
    v.accepted = acceptedWords(facts);
    // A caution or bad stays as it is. A disk with no health data and no hit stays Unknown, as
    // silence from the rules then proves nothing.
    if (v.verdict <= Verdict::Good && health) {
        v.verdict = Verdict::Good;
        v.reasons.insert(v.reasons.begin(), {"no warnings", "", "", ""});
    }
    if (!facts.ata.empty() && !facts.thresholdsMissing.empty())
        v.reasons.push_back({facts.thresholdsMissing, "", "", ""});
    for (const auto& what : facts.unreadable)
        v.reasons.push_back({what, "", "", ""});
    // Can follow a bad verdict: a dead controller with nothing else read gives its own reason and
    // then this one.
    if (!health)
        v.reasons.push_back(
            {facts.noHealthData.empty() ? "no health data" : facts.noHealthData, "", "", ""});
    return v;
}

std::string acceptedKey(int ataId) {
    // Keys are compared as text, so this spelling must stay as it was when a count was accepted: 5
    // gives "05" and 197 "C5".
    return ataAttributeNumber(ataId);
}

std::string acceptedCountWords(const std::string& key, std::uint64_t n) {
    const std::string count = std::to_string(n) + " ";
    if (key == ACCEPTED_BAD_SECTORS) return count + (n == 1 ? "bad sector" : "bad sectors");
    if (key == ACCEPTED_MEDIA_ERRORS) return count + (n == 1 ? "media error" : "media errors");
    // A key that matches none of the four tests reads as C6, "uncorrectable"; a new kind of count
    // needs a test of its own.
    return count + sectorWords(key == "05" ? 0x05 : key == "C5" ? 0xC5 : 0xC6, n);
}

std::vector<std::pair<std::string, std::uint64_t>> acceptableCounts(const DiskFacts& f) {
    std::vector<std::pair<std::string, std::uint64_t>> counts;
    bool attributesCount = false;
    for (const auto& a : f.ata)
        if (const auto count = sectorCount(f, a)) {
            // Set for a count of 0 too, as in udisksBadSectors: with C5 at 0 and badSectors at 3,
            // neither the rule nor this list takes the 3.
            attributesCount = true;
            if (*count > 0) counts.emplace_back(acceptedKey(a.id), *count);
        }
    if (!attributesCount && f.badSectors.value_or(0) > 0)
        counts.emplace_back(ACCEPTED_BAD_SECTORS, *f.badSectors);
    if (const std::uint64_t media = mediaErrorCount(f); media > 0)
        counts.emplace_back(ACCEPTED_MEDIA_ERRORS, media);
    return counts;
}

} // namespace kyr
