/*
 * Turns the facts read of one disk into a verdict and the reasons that explain it. judgeDisk runs
 * a fixed table of rules over the facts; a rule's only output is the reasons it appends, and a
 * list that has grown is what counts as a hit. The rules keep no state and pass over values that
 * were not read, so a missing value is never held against a disk. addVerdict then writes the
 * outcome into the disk's JSON object.
 */
#include "Verdict.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace kyr {

namespace {

// Numbers in reasons as a user reads them: whole numbers without decimals, never the C
// locale's mercy.
std::string number(double value) {
    // The finite and size tests must come before the cast, as converting a double beyond long
    // long's range is undefined. 90.0 gives "90"; 36.5 goes on to to_chars.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char text[32];
    // to_chars writes a decimal point in any locale and sets no terminating zero, hence the string
    // built from the end pointer.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// "Current Pending Sector Count (C5)"
std::string attributeLabel(const AtaAttributeFacts& a) {
    // The mask keeps the id to two hex digits: 197 gives "C5".
    char id[8];
    std::snprintf(id, sizeof id, "%02X", static_cast<unsigned>(a.id & 0xFF));
    return (a.name.empty() ? "Attribute" : a.name) + " (" + id + ")";
}

// Normalised values and thresholds outside 1 to 253 are no values: 0 is "never trips", 254 and
// 255 are reserved.
bool normalised(const std::optional<int>& value) {
    return value && *value >= 1 && *value <= 253;
}

void smartStatusFailing(const DiskFacts& f, std::vector<std::string>& reasons) {
    if (f.smartFailing.value_or(false)) reasons.push_back("SMART status: failing");
}

void ataFailingNow(const DiskFacts& f, std::vector<std::string>& reasons) {
    // Equality already counts as failing: current 36 against threshold 36 is a hit. A threshold of
    // 0 is not normalised, so it never is.
    for (const auto& a : f.ata)
        if (normalised(a.threshold) && normalised(a.current) && *a.current <= *a.threshold)
            reasons.push_back(attributeLabel(a) + " value " + number(*a.current) +
                              " <= threshold " + number(*a.threshold) + ": failing now");
}

void ataFailedInThePast(const DiskFacts& f, std::vector<std::string>& reasons) {
    for (const auto& a : f.ata) {
        // With threshold 36, worst 30 and current 80 the attribute is listed here; with current 30
        // it is left to ataFailingNow, so one attribute does not give both reasons.
        if (!normalised(a.threshold) || !normalised(a.worst) || *a.worst > *a.threshold) continue;
        // Failing now already says more.
        if (normalised(a.current) && *a.current <= *a.threshold) continue;
        reasons.push_back(attributeLabel(a) + " worst " + number(*a.worst) + " <= threshold " +
                          number(*a.threshold) + ": failed in the past");
    }
}

void ataBadSectors(const DiskFacts& f, std::vector<std::string>& reasons) {
    // A raw value that was not read counts as 0 and gives no reason.
    for (const auto& a : f.ata)
        if ((a.id == 0x05 || a.id == 0xC5 || a.id == 0xC6) && a.raw.value_or(0) > 0)
            reasons.push_back(attributeLabel(a) + " raw " + std::to_string(*a.raw) + " > 0");
}

constexpr const char* WARNING_BITS[] = {
    "available spare below threshold",
    "temperature out of range",
    "reliability degraded",
    "media read-only",
    "volatile memory backup failed",
    "persistent memory region read-only",
};

// Bit 1 is the drive's own word that a temperature is past its threshold: the condition of
// the temperature rule, judged as that rule judges it.
constexpr unsigned TEMPERATURE_BIT = 1;

// Splits one warning byte between two rules of different weight: with `temperature` true only bit
// 1 is reported, with false every other bit. A byte of 0x03 thus gives bit 0 to the Bad rule and
// bit 1 to the Caution rule.
void warningBits(const DiskFacts& f, std::vector<std::string>& reasons, bool temperature) {
    if (!f.nvme) return;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!(f.nvme->criticalWarning & (1u << bit)) || (bit == TEMPERATURE_BIT) != temperature)
            continue;
        // The loop covers eight bits but the table names six; the size test keeps bits 6 and 7
        // from reading past its end.
        reasons.push_back("Critical Warning bit " + std::to_string(bit) + ": " +
                          (bit < std::size(WARNING_BITS) ? WARNING_BITS[bit] : "reserved"));
    }
}

void nvmeCriticalWarning(const DiskFacts& f, std::vector<std::string>& reasons) {
    warningBits(f, reasons, false);
}

void nvmeTemperatureWarning(const DiskFacts& f, std::vector<std::string>& reasons) {
    warningBits(f, reasons, true);
}

void nvmeSpareBelowThreshold(const DiskFacts& f, std::vector<std::string>& reasons) {
    // Without both numbers there is nothing to compare. A spare equal to its threshold is no hit:
    // 10 % against 10 % passes, 9 % does not.
    if (!f.nvme || !f.nvme->availableSpare || !f.nvme->availableSpareThreshold) return;
    if (*f.nvme->availableSpare < *f.nvme->availableSpareThreshold)
        reasons.push_back("Available Spare " + number(*f.nvme->availableSpare) + " % < threshold " +
                          number(*f.nvme->availableSpareThreshold) + " %");
}

void nvmeWornOut(const DiskFacts& f, std::vector<std::string>& reasons) {
    // 89 gives no reason, 90 does; values above 100 are hits as well.
    if (f.nvme && f.nvme->percentageUsed && *f.nvme->percentageUsed >= 90)
        reasons.push_back("Percentage Used " + number(*f.nvme->percentageUsed) +
                          " % >= 90 % (life left 10 % or less)");
}

void nvmeMediaErrors(const DiskFacts& f, std::vector<std::string>& reasons) {
    if (f.nvme && f.nvme->mediaErrors.value_or(0) > 0)
        reasons.push_back("Media and Data Integrity Errors " + number(*f.nvme->mediaErrors) +
                          " > 0");
}

void temperatureAtWarning(const DiskFacts& f, std::vector<std::string>& reasons) {
    for (const auto& t : f.temperatures) {
        const std::string name = t.name.empty() ? "Temperature" : t.name;
        // The chain gives at most one reason per temperature. The critical limit is consulted only
        // where there is no warning limit: 85 with warning 70 and critical 80 is reported against
        // 70. The alarm speaks only when neither comparison has hit.
        if (t.warning && t.celsius >= *t.warning)
            reasons.push_back(name + " " + number(t.celsius) + " °C >= warning threshold " +
                              number(*t.warning) + " °C");
        else if (!t.warning && t.critical && t.celsius >= *t.critical)
            reasons.push_back(name + " " + number(t.celsius) + " °C >= critical threshold " +
                              number(*t.critical) + " °C");
        else if (t.alarm)
            reasons.push_back(name + " " + number(t.celsius) + " °C: the sensor's alarm is set");
    }
}

// Temperatures are left out on purpose of the count: a disk that reports nothing else cannot be
// called good on that alone.
bool hasHealthData(const DiskFacts& f) {
    return f.smartFailing.has_value() || !f.ata.empty() || f.nvme.has_value();
}

} // namespace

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
    // Reached for Unknown and for any value outside the enumerators, so the caller gets a text in
    // every case.
    return "unknown";
}

const std::vector<VerdictRule>& verdictRules() {
    // Built once, on the first call, which the language makes safe against several threads
    // arriving together. The row order is the order of the reasons, so a new Bad rule belongs
    // above the Caution rows.
    static const std::vector<VerdictRule> rules = {
        {"SMART status", "the drive says it is failing", Verdict::Bad, smartStatusFailing},
        {"ATA attribute: value, threshold", "value <= threshold, threshold not 0", Verdict::Bad,
         ataFailingNow},
        {"NVMe Critical Warning", "any bit but bit 1 set", Verdict::Bad, nvmeCriticalWarning},
        {"NVMe Available Spare, Available Spare Threshold", "spare < threshold", Verdict::Bad,
         nvmeSpareBelowThreshold},
        {"ATA attribute: worst, threshold", "worst <= threshold, threshold not 0", Verdict::Caution,
         ataFailedInThePast},
        {"ATA attributes 05, C5, C6: raw", "raw > 0", Verdict::Caution, ataBadSectors},
        {"NVMe Percentage Used", ">= 90", Verdict::Caution, nvmeWornOut},
        {"NVMe Media and Data Integrity Errors", "> 0", Verdict::Caution, nvmeMediaErrors},
        {"NVMe Critical Warning", "bit 1 (temperature) set", Verdict::Caution,
         nvmeTemperatureWarning},
        {"temperature, the drive's warning threshold",
         ">= warning (critical where no warning is given), or the sensor's alarm set",
         Verdict::Caution, temperatureAtWarning},
    };
    return rules;
}

// The verdict starts as Unknown and is only ever raised. Good needs health data and no hit; a disk
// with neither hits nor health data stays Unknown.
DiskVerdict judgeDisk(const DiskFacts& facts) {
    DiskVerdict v;
    // Returns before any rule runs, so a sleeping disk keeps Unknown, this one reason and no
    // temperature.
    if (facts.asleep) {
        v.reasons.push_back("in standby");
        return v;
    }
    if (!facts.temperatures.empty()) v.temperature = facts.temperatures.front().celsius;
    // Bad rules come first in the table, so their reasons lead.
    for (const VerdictRule& rule : verdictRules()) {
        const size_t before = v.reasons.size();
        rule.check(facts, v.reasons);
        // std::max relies on the enumerators' order, Unknown < Good < Caution < Bad; reordering
        // them would change verdicts. A Caution hit after a Bad one leaves Bad.
        if (v.reasons.size() > before) v.verdict = std::max(v.verdict, rule.verdict);
    }
    const bool health = hasHealthData(facts);
    // Must come before the notes below: an empty list here means that no rule hit, and a note
    // added earlier would keep a healthy disk from Good.
    if (v.reasons.empty() && health) {
        v.verdict = Verdict::Good;
        v.reasons.push_back("no warnings");
    }
    // A note only, it leaves the verdict alone: a good disk then reads "no warnings" followed by
    // this text.
    if (!facts.ata.empty() && !facts.thresholdsMissing.empty())
        v.reasons.push_back(facts.thresholdsMissing);
    // Can follow a hit: a hot disk without health data gets Caution, with the temperature's reason
    // first and this one after it.
    if (!health)
        v.reasons.push_back(facts.noHealthData.empty() ? "no health data" : facts.noHealthData);
    return v;
}

void addVerdict(Json& disk, const DiskFacts& facts) {
    const DiskVerdict v = judgeDisk(facts);
    disk["verdict"] = verdictText(v.verdict);
    Json reasons = Json::array();
    std::string reason;
    for (const auto& r : v.reasons) {
        reasons.push_back(r);
        // Joins the same reasons into one line, with "; " between them but not before the first.
        reason += (reason.empty() ? "" : "; ") + r;
    }
    disk["reasons"] = std::move(reasons);
    disk["reason"] = reason;
    if (v.temperature) {
        const double t = *v.temperature;
        // Whole degrees are written as an integer, 41.0 as 41, while 41.5 stays a fraction; the
        // bound keeps the cast in range.
        if (t == std::floor(t) && std::fabs(t) < 1e9)
            disk["temperature"] = static_cast<long long>(t);
        else
            disk["temperature"] = t;
    }
    if (facts.asleep) disk["asleep"] = true;
}

} // namespace kyr
