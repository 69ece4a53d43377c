// A disk's health verdict: one table of rules over the facts that a core could read of the disk,
// whichever way it read them (Windows' storage drivers, Linux's /sys and hwmon, udisks2). Each
// core fills DiskFacts; the rules, their reasons and the document's members are the same.
#pragma once

#include "run/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kyr {

enum class Verdict { Unknown, Good, Caution, Bad };

// "good", "caution", "bad", "unknown": the document's texts.
const char* verdictText(Verdict verdict);

// An ATA attribute's state against the drive's threshold. The decoders classify it once, where
// they read the attribute (decode/AtaSmart.h: ataAttributeState); the drive's status and the
// verdict both read it. Normalised values and thresholds count only from 1 to 253: 0 and 254,
// 255 are none.
enum class AtaState {
    NoThreshold,     // none read, 0 (never trips) or none of 1 to 253
    NoValidValue,    // a threshold, but the value is none of 1 to 253: nothing to set against it
    Ok,              // the value above the threshold, and the worst too where it is valid
    FailedInThePast, // the worst at or below the threshold, the value above it
    FailingNow,      // the value at or below the threshold
};

// One ATA SMART attribute, any part that was not read left empty.
struct AtaAttributeFacts {
    int id = 0;
    std::string name;
    std::optional<int> current;
    std::optional<int> worst;
    // The drive's threshold; 0 means the attribute never trips. Empty where the thresholds could
    // not be read (see DiskFacts::thresholdsMissing).
    std::optional<int> threshold;
    // The raw value as a count (sectors for 05, C5, C6).
    std::optional<std::uint64_t> raw;
    bool preFailure = false;
    // The name that the reader's source gives the attribute (udisks2's "offline-uncorrectable"),
    // where it gives one: a source that knows the drive may call it something else.
    std::string sourceName;
    AtaState state = AtaState::NoThreshold;
    // A raw figure below zero, which a source may give in a unit of its own (udisks2's degrees
    // below freezing): shown as it is, and no count (raw is then empty).
    std::optional<long long> rawBelowZero;
};

// The last self-test, as the drive (or udisks2) reports it.
struct SelfTestFacts {
    enum class Result { Passed, Aborted, Failed, Running };
    Result result = Result::Passed;
    // What stopped it or went wrong: "read failure", "aborted by the host".
    std::string what;
};

// The NVMe SMART / health log's fields that the rules read.
struct NvmeLogFacts {
    std::uint8_t criticalWarning = 0;  // bit 0 spare, 1 temperature, 2 reliability, 3 read-only,
                                       // 4 volatile backup, 5 persistent memory read-only
    std::optional<int> availableSpare; // percent
    std::optional<int> availableSpareThreshold; // percent
    std::optional<int> percentageUsed;          // percent of the rated life, may exceed 100
    std::optional<std::uint64_t> mediaErrors;   // media and data integrity errors
};

// One temperature the disk reports, in degrees Celsius, with the drive's own limits where it
// gives them (NVMe: the warning and critical composite temperatures; hwmon: _max and _crit).
struct TemperatureFacts {
    std::string name; // "Temperature", "Composite", a sensor's label
    double celsius = 0;
    std::optional<double> warning;
    std::optional<double> critical;
    // The sensor's own alarm flag (hwmon's _alarm).
    bool alarm = false;
};

// A sector count that grew within the disk's history: from the earliest sample of the last 30
// days to now.
struct CounterGrowth {
    int id = 0; // 05, C5, C6
    std::uint64_t from = 0, to = 0;
    double days = 0; // the span between the two
};

// A count the user has seen and accepted: while the disk's count stays at it, the count's rule
// notes it and leaves the disk good; above it, the rule holds again, by what came since. Only
// counts that stand still may be accepted (the sector counts, udisks2's bad sectors, NVMe media
// errors): a drive failing now, or a failed self-test, never is.
struct AcceptedCount {
    std::string key; // acceptedKey(): "05", "C5", "C6", "badSectors", "mediaErrors"
    std::uint64_t count = 0;
    std::string date; // "2027-01-04"
};

struct DiskFacts {
    // The drive's model as it names itself: some makers give an attribute a meaning of their own.
    std::string model;
    // Found in standby and not asked anything more, so as not to wake it.
    bool asleep = false;
    // The drive's own SMART status: true when it says it is failing.
    std::optional<bool> smartFailing;
    std::vector<AtaAttributeFacts> ata;
    std::optional<NvmeLogFacts> nvme;
    // The disk's current temperature first, then any others.
    std::vector<TemperatureFacts> temperatures;
    std::optional<SelfTestFacts> selfTest;
    // Sectors the drive counts as bad where no attribute counts them (udisks2's count).
    std::optional<std::uint64_t> badSectors;
    // An NVMe controller's own word on itself: "live", "resetting", "dead".
    std::string controllerState;
    // Why some of what was read could not be used ("udisks2 gave 1 attribute that could not be
    // read"); each is listed after the reasons.
    std::vector<std::string> unreadable;
    // Why ATA thresholds are not known although the attributes are (for example "no ATA
    // thresholds without administrator rights"); empty when they were read.
    std::string thresholdsMissing;
    // Why there is no health data at all (for example "virtual disk: no health data"); used when
    // neither a SMART status, ATA attributes nor an NVMe log were read.
    std::string noHealthData;
    // What would give the health data where the disk's bus alone does not say it (for example
    // "install udisks2"); the bus's own help is used otherwise.
    std::string healthHelp;
    // From the disk's history, where it has one: the sector counts that grew.
    std::vector<CounterGrowth> growth;
    // The counts the user accepted, from the watch's record of the disk.
    std::vector<AcceptedCount> accepted;
};

// One reason of a verdict: the attribute or flag with its value, the same in a user's words, what
// it means and what to do. Reasons that are only about what could be read carry the text alone.
struct Reason {
    std::string text;    // "Current Pending Sector Count (C5) raw 8 > 0"
    std::string words;   // "8 pending sectors"
    std::string meaning; // "sectors the drive could not read and will replace when written"
    std::string advice;  // "back up what matters now, and watch whether the count grows"
};

struct DiskVerdict {
    Verdict verdict = Verdict::Unknown;
    // The worst first; for a good disk a short "no warnings" and its notes, followed by what the
    // verdict could not rest on.
    std::vector<Reason> reasons;
    // The disk's current temperature in degrees Celsius, where known.
    std::optional<double> temperature;
    // What accepted counts leave good: "8 reallocated sectors accepted on 2027-01-04".
    std::vector<std::string> accepted;
};

// One rule of the table: what it reads, its condition, its verdict (for the README's table and
// its tests), and its reasons for the facts, one per hit. A rule whose verdict is Good is a note:
// its reasons are listed, and the disk stays good.
struct VerdictRule {
    const char* reads;
    const char* condition;
    Verdict verdict;
    void (*check)(const DiskFacts& facts, std::vector<Reason>& reasons);
};

// "bad", "caution", or "note" for a rule that only notes.
const char* ruleVerdictText(const VerdictRule& rule);

// The NVMe critical warning's bits: the health log's member, its meaning, and the same in a
// user's words. Every bit but the temperature bit says the drive is failing.
struct NvmeWarningBit {
    unsigned bit;
    const char* key;
    const char* text;
    const char* words;
};
extern const NvmeWarningBit NVME_WARNING_BITS[6];
constexpr unsigned NVME_TEMPERATURE_BIT = 1;
bool nvmeWarningPredictsFailure(std::uint8_t bits);

// The maker's own meaning of an attribute where a drive family's maker defines it otherwise than
// the common reading (05, C5, C6 as sectors); null where the common reading holds.
const char* makersMeaning(const std::string& model, int id);

// The count of sectors the attribute's raw value holds, where it holds one (05: its low 16
// bits); none where the drive's maker or the reader's source gives it another meaning.
std::optional<std::uint64_t> sectorCount(const DiskFacts& facts, const AtaAttributeFacts& a);

// "reallocated sectors", "pending sectors", "uncorrectable sectors" (singular for one).
std::string sectorWords(int id, std::uint64_t count);

// The table, in the order its reasons are listed.
const std::vector<VerdictRule>& verdictRules();

DiskVerdict judgeDisk(const DiskFacts& facts);
// Whether a SMART status, ATA attributes or an NVMe log were read.
bool hasHealthData(const DiskFacts& facts);

// The key of the count an attribute's sectors are accepted under ("05"), or of udisks2's bad
// sectors and NVMe media errors.
std::string acceptedKey(int ataId);
constexpr const char* ACCEPTED_BAD_SECTORS = "badSectors";
constexpr const char* ACCEPTED_MEDIA_ERRORS = "mediaErrors";

// "8 reallocated sectors", "1 media error": a count of acceptedKey()'s kind in words.
std::string acceptedCountWords(const std::string& key, std::uint64_t count);

// The counts the rules that may be accepted read now, by acceptedKey(), those above 0 only.
std::vector<std::pair<std::string, std::uint64_t>> acceptableCounts(const DiskFacts& facts);

// "Health good", "Health unknown", "Caution: 8 pending sectors", "Bad: SMART status failing";
// a good disk with accepted counts names them: "Health good (8 reallocated sectors accepted on
// 2027-01-04)".
std::string verdictSummary(const DiskVerdict& verdict);

// Writes "verdict", "reasons", "reason", "summary" ("Health good", "Caution: 8 pending
// sectors"), "explained" (each reason with what it means and what to do, by its number from 1),
// "temperature" (where known) and "asleep" (where asleep) into the disk's object.
void addVerdict(Json& disk, const DiskFacts& facts);

} // namespace kyr
