// A disk's health verdict: one table of rules over the facts that a core could read of the disk,
// whichever way it read them (Windows' storage drivers, Linux's /sys and hwmon, udisks2). Each
// core fills DiskFacts; the rules, their reasons and the document's members are the same.
#pragma once

#include "Deadline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kyr {

enum class Verdict { Unknown, Good, Caution, Bad };

// "good", "caution", "bad", "unknown": the document's texts.
const char* verdictText(Verdict verdict);

// One ATA SMART attribute, any part that was not read left empty. The normalised values run
// from 1 to 253; the rules judge no value outside that range.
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
};

// The NVMe SMART / health log's fields that the rules read.
struct NvmeLogFacts {
    std::uint8_t criticalWarning = 0;  // bit 0 spare, 1 temperature, 2 reliability, 3 read-only,
                                       // 4 volatile backup, 5 persistent memory read-only
    std::optional<int> availableSpare; // percent
    std::optional<int> availableSpareThreshold; // percent
    std::optional<int> percentageUsed;          // percent of the rated life, may exceed 100
    std::optional<double> mediaErrors;          // media and data integrity errors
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

struct DiskFacts {
    // Found in standby and not asked anything more, so as not to wake it.
    bool asleep = false;
    // The drive's own SMART status: true when it says it is failing.
    std::optional<bool> smartFailing;
    std::vector<AtaAttributeFacts> ata;
    std::optional<NvmeLogFacts> nvme;
    // The disk's current temperature first, then any others.
    std::vector<TemperatureFacts> temperatures;
    // Why ATA thresholds are not known although the attributes are (for example "no ATA
    // thresholds without administrator rights"); empty when they were read.
    std::string thresholdsMissing;
    // Why there is no health data at all (for example "virtual disk: no health data"); used when
    // neither a SMART status, ATA attributes nor an NVMe log were read.
    std::string noHealthData;
};

struct DiskVerdict {
    Verdict verdict = Verdict::Unknown;
    // Each names the attribute or flag and its value, the worst first; for a good disk a short
    // "no warnings", followed by what the verdict could not rest on.
    std::vector<std::string> reasons;
    // The disk's current temperature in degrees Celsius, where known.
    std::optional<double> temperature;
};

// One rule of the table: what it reads, its condition, its verdict (for the README's table and
// its tests), and its reasons for the facts, one per hit.
struct VerdictRule {
    const char* reads;
    const char* condition;
    Verdict verdict;
    void (*check)(const DiskFacts& facts, std::vector<std::string>& reasons);
};

// The table, in the order its reasons are listed.
const std::vector<VerdictRule>& verdictRules();

DiskVerdict judgeDisk(const DiskFacts& facts);

// Writes "verdict", "reasons", "reason", "temperature" (where known) and "asleep" (where asleep)
// into the disk's object.
void addVerdict(Json& disk, const DiskFacts& facts);

} // namespace kyr
