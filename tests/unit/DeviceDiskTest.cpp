// The core's decoding of what disks answer, on answers recorded by hand from the records'
// public layouts (tests/fixtures/disks). Runs natively and under Wine, where the descriptor
// strings go through the real ANSI code page (1252 in the test runs).
#include "decode/DeviceDisk.h"
#include "RecordedDisk.h"
#include "decode/AtaSmart.h"
#include "decode/NvmeHealth.h"
#include "verdict/Verdict.h"

#include "support/JsonDocument.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

using kyr::Json;
using talvix::test::RecordedDisk;

namespace {

// Builds the path from the source directory compiled into the test, so the tests find the
// recordings whatever directory they run from. The caller gives the bare name: "disk-asleep"
// becomes <source dir>/tests/fixtures/disks/disk-asleep.disk.
std::string fixturePath(const std::string& name) {
    return std::string(TALVIX_SOURCE_DIR) + "/tests/fixtures/disks/" + name + ".disk";
}

// One recording and the whole report expected of it. The comparison is for equality, so a member
// left out here is a claim that the report leaves it out too: the sleeping disk must have no
// "status" and no "health", and a new member in the report has to be added to each row it touches.
struct Case {
    const char* fixture;
    // Parsed before it is compared, so line breaks and the order of the keys carry no meaning,
    // while the order of the entries in "health" does. Only the members that withoutVerdict
    // removes are exempt.
    const char* expected; // the disk's object, as diskReport gives it for disk 0
};

// "raw" is the count as stored and "value" the one to show. The ATA temperature's raw 171798691872
// is 0x2800000020, and only its low part, 0x20, is the 32 degrees. An NVMe data unit is 512,000
// bytes, so 23861227 units become 12216948224000. A criticalWarning of 5 has bits 0 and 2 set,
// which gives spareBelowThreshold and reliabilityDegraded. A threshold of 0 and no threshold
// differ: attribute 250 has no "threshold" member, while attribute 9 has one of 0. Where a log is
// refused or its offset is wrong, the temperature asked for separately still fills "health".
const Case CASES[] = {
    {"usb-bridge-serial-with-high-bytes",
     R"({"index": 0, "model": "JMicron Generic SSD", "serial": "€Ã(ÿ12", "firmware": "0209",
         "bus": "USB", "removable": true, "size": 256060514304})"},
    {"descriptor-offsets-past-the-answer",
     R"({"index": 0, "model": "VBOX HARDDI", "bus": "SATA", "removable": false,
         "failurePredicted": false, "status": "ok"})"},
    {"descriptor-shorter-than-its-header", R"({"index": 0, "size": 8001563222016})"},
    {"ata-smart-with-thresholds",
     R"({"index": 0, "model": "WDC WD20EZRZ-00Z5HB0", "serial": "WD-WCC4M1234567",
         "firmware": "80.00A80", "bus": "SATA", "removable": false, "size": 2000398934016,
         "failurePredicted": false, "status": "ok", "health": [
         {"disk": 0, "id": 1, "name": "Raw Read Error Rate", "current": 200, "worst": 200,
          "threshold": 51, "raw": 0, "number": "01", "value": 0},
         {"disk": 0, "id": 5, "name": "Reallocated Sectors Count", "current": 200, "worst": 200,
          "threshold": 140, "raw": 0, "number": "05", "value": 0},
         {"disk": 0, "id": 9, "name": "Power-On Hours", "current": 62, "worst": 62,
          "threshold": 0, "raw": 28034, "number": "09", "value": 28034},
         {"disk": 0, "id": 194, "name": "Temperature", "current": 115, "worst": 98,
          "threshold": 0, "raw": 171798691872, "number": "C2", "value": 32},
         {"disk": 0, "id": 197, "name": "Current Pending Sector Count", "current": 200,
          "worst": 200, "threshold": 0, "raw": 3, "number": "C5", "value": 3},
         {"disk": 0, "id": 199, "name": "UltraDMA CRC Error Count", "current": 30, "worst": 30,
          "threshold": 50, "raw": 7, "number": "C7", "value": 7},
         {"disk": 0, "id": 250, "name": "Attribute 250", "current": 100, "worst": 100,
          "raw": 0, "number": "FA", "value": 0}]})"},
    {"ata-smart-threshold-reached",
     R"({"index": 0, "model": "SanDisk SDSSDA240G", "serial": "162090400123", "bus": "SATA",
         "removable": false, "failurePredicted": false, "status": "failure predicted",
         "health": [
         {"disk": 0, "id": 5, "name": "Reallocated Sectors Count", "current": 10, "worst": 10,
          "threshold": 10, "raw": 156, "number": "05", "value": 156},
         {"disk": 0, "id": 9, "name": "Power-On Hours", "current": 0, "worst": 0,
          "threshold": 0, "raw": 10000, "number": "09", "value": 10000}]})"},
    {"ata-smart-without-thresholds",
     R"({"index": 0, "model": "ST3500418AS", "bus": "ATA", "removable": false,
         "failurePredicted": true, "status": "failure predicted", "health": [
         {"disk": 0, "id": 5, "name": "Reallocated Sectors Count", "current": 3, "worst": 3,
          "raw": 4080, "number": "05", "value": 4080},
         {"disk": 0, "id": 197, "name": "Current Pending Sector Count", "current": 1,
          "worst": 1, "raw": 32, "number": "C5", "value": 32}]})"},
    {"nvme-health-log",
     R"({"index": 0, "model": "NVMe Samsung SSD 970 EVO 500GB", "serial": "S466NX0K701234A",
         "firmware": "2B2QEXE7", "bus": "NVMe", "removable": false, "size": 500107862016,
         "failurePredicted": false, "status": "ok",
         "nvme": {"disk": 0, "criticalWarning": 0, "spareBelowThreshold": false,
          "temperatureOutOfRange": false, "reliabilityDegraded": false, "readOnly": false,
          "volatileBackupFailed": false, "persistentMemoryReadOnly": false, "temperature": 38,
          "availableSpare": 100, "availableSpareThreshold": 10, "percentageUsed": 3,
          "dataUnitsRead": 23861227, "dataUnitsWritten": 31468920,
          "hostReadCommands": 280000000, "hostWriteCommands": 450000000,
          "controllerBusyMinutes": 1234, "powerCycles": 1520, "powerOnHours": 10457,
          "unsafeShutdowns": 87, "mediaErrors": 0, "errorLogEntries": 2104,
          "warningTemperatureMinutes": 12, "criticalTemperatureMinutes": 0,
          "temperatureSensor1": 38, "temperatureSensor2": 48},
         "health": [
         {"disk": 0, "key": "criticalWarning", "name": "Critical Warning", "number": "01", "raw": 0, "value": 0,
          "text": "none"},
         {"disk": 0, "key": "temperature", "name": "Temperature", "number": "02", "raw": 38, "value": 38},
         {"disk": 0, "key": "availableSpare", "name": "Available Spare", "number": "03", "raw": 100, "value": 100},
         {"disk": 0, "key": "availableSpareThreshold", "name": "Available Spare Threshold",
"number": "04",
          "raw": 10, "value": 10},
         {"disk": 0, "key": "percentageUsed", "name": "Percentage Used", "number": "05", "raw": 3, "value": 3},
         {"disk": 0, "key": "dataUnitsRead", "name": "Data Read", "number": "06", "raw": 23861227, "value": 12216948224000},
         {"disk": 0, "key": "dataUnitsWritten", "name": "Data Written", "number": "07", "raw": 31468920, "value": 16112087040000},
         {"disk": 0, "key": "powerCycles", "name": "Power Cycles", "number": "0B", "raw": 1520, "value": 1520},
         {"disk": 0, "key": "powerOnHours", "name": "Power-On Hours", "number": "0C", "raw": 10457, "value": 10457},
         {"disk": 0, "key": "unsafeShutdowns", "name": "Unsafe Shutdowns", "number": "0D", "raw": 87, "value": 87},
         {"disk": 0, "key": "mediaErrors", "name": "Media and Data Integrity Errors", "number": "0E", "raw": 0, "value": 0},
         {"disk": 0, "key": "errorLogEntries", "name": "Error Log Entries", "number": "0F", "raw": 2104, "value": 2104}]})"},
    {"nvme-worn-out-with-critical-warnings",
     R"({"index": 0, "model": "WORN NVME 256", "bus": "NVMe", "removable": false,
         "status": "failure predicted",
         "nvme": {"disk": 0, "criticalWarning": 5, "spareBelowThreshold": true,
          "temperatureOutOfRange": false, "reliabilityDegraded": true, "readOnly": false,
          "volatileBackupFailed": false, "persistentMemoryReadOnly": false,
          "availableSpare": 4, "availableSpareThreshold": 10, "percentageUsed": 255,
          "dataUnitsRead": 1.8446744073709552e19, "dataUnitsWritten": 700000000,
          "hostReadCommands": 0, "hostWriteCommands": 0, "controllerBusyMinutes": 0,
          "powerCycles": 9, "powerOnHours": 60000, "unsafeShutdowns": 0, "mediaErrors": 1822,
          "errorLogEntries": 0, "warningTemperatureMinutes": 0,
          "criticalTemperatureMinutes": 0},
         "health": [
         {"disk": 0, "key": "criticalWarning", "name": "Critical Warning", "number": "01", "raw": 5, "value": 5,
          "text": "available spare below threshold, reliability degraded"},
         {"disk": 0, "key": "availableSpare", "name": "Available Spare", "number": "03", "raw": 4, "value": 4},
         {"disk": 0, "key": "availableSpareThreshold", "name": "Available Spare Threshold",
"number": "04",
          "raw": 10, "value": 10},
         {"disk": 0, "key": "percentageUsed", "name": "Percentage Used", "number": "05", "raw": 255, "value": 255},
         {"disk": 0, "key": "dataUnitsRead", "name": "Data Read",
"number": "06",
          "raw": 1.8446744073709552e19, "value": 9.44473296573929e+24},
         {"disk": 0, "key": "dataUnitsWritten", "name": "Data Written", "number": "07", "raw": 700000000, "value": 358400000000000},
         {"disk": 0, "key": "powerCycles", "name": "Power Cycles", "number": "0B", "raw": 9, "value": 9},
         {"disk": 0, "key": "powerOnHours", "name": "Power-On Hours", "number": "0C", "raw": 60000, "value": 60000},
         {"disk": 0, "key": "unsafeShutdowns", "name": "Unsafe Shutdowns", "number": "0D", "raw": 0, "value": 0},
         {"disk": 0, "key": "mediaErrors", "name": "Media and Data Integrity Errors",
"number": "0E",
          "raw": 1822, "value": 1822},
         {"disk": 0, "key": "errorLogEntries", "name": "Error Log Entries", "number": "0F", "raw": 0, "value": 0}]})"},
    {"nvme-log-refused-temperature-only",
     R"({"index": 0, "model": "KINGSTON SNV2S1000G", "bus": "NVMe", "removable": false,
         "health": [{"disk": 0, "id": 194, "name": "Temperature", "raw": 41, "number": "C2", "value": 41}]})"},
    {"nvme-log-offset-past-the-answer",
     R"({"index": 0, "model": "ODD NVME", "bus": "NVMe", "removable": false,
         "health": [{"disk": 0, "id": 194, "name": "Temperature", "raw": 39, "number": "C2", "value": 39}]})"},
    {"nvme-log-shorter-than-a-page",
     R"({"index": 0, "model": "SHORT NVME", "bus": "NVMe", "removable": false})"},
    {"disk-asleep",
     R"({"index": 0, "model": "SLEEPING HDD", "bus": "SATA", "removable": false,
         "size": 4000787030016})"},
};

// The verdict's members have their own table below.
Json withoutVerdict(Json report) {
    // Only top-level members go: the "temperature" inside "nvme" stays and is compared. Some of
    // these keys, such as "asleep", are missing from most reports, so this relies on erase
    // accepting an absent key. A new top-level member that belongs to the verdict has to be listed
    // here, or the equality in DecodesEachRecordedDisk fails for each disk that has it.
    for (const char* key : {"verdict", "reasons", "reason", "summary", "explained", "temperature",
                            "asleep", "healthHelp"})
        report.erase(key);
    // The report came in by value, so the caller's own copy, if it kept one, still has its
    // verdict.
    return report;
}

} // namespace

// Runs each recording through the same diskReport the program calls, with the recording standing
// in for the device. A mismatch does not end the loop, so one run shows every disk that differs.
TEST(DiskReport, DecodesEachRecordedDisk) {
    for (const Case& c : CASES) {
        // Names the recording in each failure message below, since all rows share the same
        // assertion lines.
        SCOPED_TRACE(c.fixture);
        RecordedDisk disk = RecordedDisk::load(fixturePath(c.fixture));
        const Json report = withoutVerdict(kyr::diskReport(disk, 0));
        // The actual report is printed indented on a mismatch, which makes it easy to set beside
        // the expected text in CASES.
        EXPECT_EQ(report, Json::parse(c.expected)) << report.dump(1);
    }
}

// Goes over the same recordings as the decoding test but looks at the serialized text: it must be
// valid UTF-8 and must also parse with the support library's own reader, not only with the JSON
// type that wrote it. The serial with high bytes is the telling case, because bytes from a drive
// need not form UTF-8.
TEST(DiskReport, EveryRecordedDiskGivesValidUtf8Json) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.fixture);
        RecordedDisk disk = RecordedDisk::load(fixturePath(c.fixture));
        // Index 3 rather than 0, so that an index left at zero, or not handed down to the health
        // entries, shows up in the checks below.
        const std::string text = kyr::diskReport(disk, 3).dump(); // throws on invalid UTF-8
        // Sanitizing text that is already valid must change nothing, so any difference means that
        // the report held bytes the sanitizer had to replace.
        EXPECT_EQ(talvix::support::sanitizeUtf8(text), text);
        const auto doc = talvix::support::JsonDocument::parse(text);
        // ASSERT and not EXPECT, because the document is dereferenced next. A failure here leaves
        // the whole test, so the recordings after this one are not tried.
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->root().isObject());
        // This reader hands the number over as text, hence the comparison with "3" as a string.
        EXPECT_EQ(doc->root().find("index")->text(), "3");
        // Disks that gave no health data, such as the sleeping one, have no "health" member, so
        // its absence is not a failure here.
        if (const auto health = doc->root().find("health")) {
            for (talvix::support::JsonValue a : *health)
                EXPECT_EQ(a.find("disk")->text(), "3") << "each entry names its disk";
        }
    }
}

// Fixes which questions diskReport puts to a disk and in what order. A SATA disk is asked for the
// SMART thresholds, an NVMe disk for its two logs, and a USB disk for neither. A refused health
// log does not end the questions: the self-test log and the temperature are still asked for.
TEST(DiskReport, AsksForTheHealthDataOfItsBusOnly) {
    using Q = kyr::DiskQuestion;
    // The lists are compared as vectors, so a question asked twice, or in another place, fails as
    // surely as a missing one. A change in diskReport's order of questions has to be made here as
    // well.
    const struct {
        const char* fixture;
        std::vector<Q> asked;
    } cases[] = {
        {"ata-smart-with-thresholds",
         {Q::Descriptor, Q::Geometry, Q::PowerState, Q::PredictFailure, Q::SmartThresholds,
          Q::Temperature}},
        {"nvme-health-log",
         {Q::Descriptor, Q::Geometry, Q::PowerState, Q::PredictFailure, Q::NvmeHealthLog,
          Q::NvmeSelfTestLog, Q::Temperature}},
        {"nvme-log-refused-temperature-only",
         {Q::Descriptor, Q::Geometry, Q::PowerState, Q::PredictFailure, Q::NvmeHealthLog,
          Q::NvmeSelfTestLog, Q::Temperature}},
        {"usb-bridge-serial-with-high-bytes",
         {Q::Descriptor, Q::Geometry, Q::PowerState, Q::PredictFailure, Q::Temperature}},
        // In standby: what the driver knows without the disk, then nothing.
        {"disk-asleep", {Q::Descriptor, Q::Geometry, Q::PowerState}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Loaded afresh for each row, so that the questions noted for one disk do not run into
        // those of the next.
        RecordedDisk disk = RecordedDisk::load(fixturePath(c.fixture));
        // The report itself is dropped: what counts is the list the recording keeps of the
        // questions put to it.
        kyr::diskReport(disk, 0);
        EXPECT_EQ(disk.asked, c.asked);
    }
}

// The verdict's table, a row per rule on the recorded disk that shows it, and the verdicts
// that no rule gives: good, asleep, no health data.
TEST(DiskVerdict, EachRuleOnTheDiskThatShowsIt) {
    // The numbers sit on or near the limits, so they also pin the comparisons. A temperature of 60
    // against a warning threshold of 60 is a caution, since that limit is inclusive, while the
    // spare must be strictly below its threshold, as 3 is below 10. For ATA the kind of attribute
    // decides: a pre-failure value of 40 against 51 is bad, but an old-age value of 30 against 50
    // is only a caution.
    const struct {
        const char* fixture;
        // Must repeat the texts of the rule in kyr::verdictRules() exactly, because the check
        // after the loop looks it up as a string. Rewording a rule means rewording it here too.
        const char* shows; // the rule it shows, "reads: condition", or none
        const char* verdict;
        // The full list in the order reported. A good verdict starts with "no warnings", and any
        // notes that do not change the verdict follow it, such as a threshold that could not be
        // read or a limit crossed in the past.
        std::vector<std::string> reasons;
        // Left out, it means that the report must have no top-level "temperature" at all, not that
        // the temperature goes unchecked.
        std::optional<int> temperature = std::nullopt;
    } cases[] = {
        {"sas-smart-status-failing",
         "SMART status: the drive says it is failing",
         "bad",
         {"SMART status: failing"}},
        {"ata-attribute-failing-now",
         "ATA pre-failure attribute: value, threshold: value <= threshold, threshold not 0",
         "bad",
         {"Spin Retry Count (0A) value 40 <= threshold 51: failing now"}},
        {"ata-attribute-failed-in-the-past",
         "ATA pre-failure attribute: worst, threshold: worst <= threshold, threshold not 0",
         "caution",
         {"Spin-Up Time (03) worst 20 <= threshold 21: failed in the past"}},
        {"ata-pending-sectors",
         "ATA attributes 05, C5, C6: raw: count > 0 (05: its low 16 bits), unless the drive's "
         "maker or udisks2 names the attribute otherwise",
         "caution",
         {"Current Pending Sector Count (C5) raw 8 > 0",
          "Offline Uncorrectable Sector Count (C6) raw 2 > 0"}},
        {"ata-at-warning-temperature",
         "temperature, the drive's warning threshold: >= warning (critical where no warning is "
         "given; a limit below 30 °C is none), or the sensor's alarm set",
         "caution",
         {"Temperature 60 °C >= warning threshold 60 °C"},
         60},
        {"nvme-critical-warning",
         "NVMe Critical Warning: any bit but bit 1 set",
         "bad",
         {"Critical Warning bit 3: media read-only"},
         40},
        {"nvme-spare-exhausted",
         "NVMe Available Spare, Available Spare Threshold: spare < threshold",
         "bad",
         {"Available Spare 3 % < threshold 10 %"},
         40},
        {"nvme-worn",
         "NVMe Percentage Used: >= 90",
         "caution",
         {"Percentage Used 92 % >= 90 % (life left 10 % or less)"},
         37},
        {"nvme-media-errors",
         "NVMe Media and Data Integrity Errors: > 0",
         "caution",
         {"Media and Data Integrity Errors 3 > 0"},
         40},
        {"nvme-above-warning-temperature",
         "NVMe Critical Warning: bit 1 (temperature) set",
         "caution",
         {"Critical Warning bit 1: temperature out of range",
          "Temperature 78 °C >= warning threshold 75 °C"},
         78},
        // Several rules at once: the bad ones lead.
        {"nvme-worn-out-with-critical-warnings",
         nullptr,
         "bad",
         {"Critical Warning bit 0: available spare below threshold",
          "Critical Warning bit 2: reliability degraded", "Available Spare 4 % < threshold 10 %",
          "Percentage Used 255 % >= 90 % (life left 10 % or less)",
          "Media and Data Integrity Errors 1822 > 0"}},
        // An old-age attribute at its threshold is marginal.
        {"ata-smart-with-thresholds",
         nullptr,
         "caution",
         {"UltraDMA CRC Error Count (C7) value 30 <= threshold 50: old-age attribute at its "
          "threshold",
          "Current Pending Sector Count (C5) raw 3 > 0"},
         32},
        // Without administrator rights: the rules that need no threshold, and the reasons say so.
        {"ata-smart-without-thresholds",
         nullptr,
         "bad",
         {"SMART status: failing", "Reallocated Sectors Count (05) raw 4080 > 0",
          "Current Pending Sector Count (C5) raw 32 > 0",
          "no ATA thresholds without administrator rights: judged on the rules that need none"}},
        {"ata-healthy-without-thresholds",
         nullptr,
         "good",
         {"no warnings",
          "no ATA thresholds without administrator rights: judged on the rules that need none"},
         33},
        {"nvme-health-log", nullptr, "good", {"no warnings"}, 38},
        // A hot drive's old-age temperature attribute at its threshold: marginal, not failing.
        {"ata-old-age-temperature-at-threshold",
         "ATA old-age attribute: value, threshold: value <= threshold, threshold not 0",
         "caution",
         {"Airflow Temperature (BE) value 44 <= threshold 45: old-age attribute at its threshold "
          "(temperature)"},
         56},
        // Cooled again: the past is a note.
        {"ata-old-age-temperature-cooled",
         "ATA old-age attribute: worst, threshold: worst <= threshold, value above it",
         "good",
         {"no warnings",
          "Airflow Temperature (BE) worst 40 <= threshold 45: old-age attribute at its threshold "
          "in the past"},
         21},
        // Its maker counts sectors read in C6.
        {"ata-maker-defined-c6", nullptr, "good", {"no warnings"}},
        {"ata-reallocated-count-packed", nullptr, "good", {"no warnings"}},
        {"ata-temperature-limits-below-30", nullptr, "good", {"no warnings"}, 21},
        {"ata-self-test-read-failure",
         "last self-test: ended in a failure",
         "bad",
         {"last self-test: read failure"}},
        {"nvme-self-test-failed", nullptr, "bad", {"last self-test: a segment failed"}, 40},
        // A value of 0 against a threshold is none: neither failing now nor well.
        {"ata-attribute-without-valid-value",
         "ATA attribute: value, threshold: value 0, 254 or 255 (none), threshold not 0",
         "good",
         {"no warnings",
          "Spin Retry Count (0A) value 0, threshold 10: no valid value, not judged"}},
        {"ata-self-test-aborted",
         "last self-test: aborted or interrupted",
         "good",
         {"no warnings", "last self-test: aborted by the host"}},
        {"nvme-persistent-memory-read-only",
         nullptr,
         "bad",
         {"Critical Warning bit 5: persistent memory region read-only"},
         40},
        {"descriptor-offsets-past-the-answer", nullptr, "good", {"no warnings"}},
        {"disk-asleep", nullptr, "unknown", {"in standby"}},
        {"virtual-disk", nullptr, "unknown", {"virtual disk: no health data"}},
        {"usb-bridge-serial-with-high-bytes",
         nullptr,
         "unknown",
         {"no health data: the system gives no SMART data for this disk (bus USB)"}},
        {"nvme-log-refused-temperature-only",
         nullptr,
         "unknown",
         {"no health data: the NVMe health log could not be read"},
         41},
    };
    // Collects the rules that the rows claim to show, for the check in the other direction below:
    // that no rule is without a disk.
    std::set<std::string> shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        RecordedDisk disk = RecordedDisk::load(fixturePath(c.fixture));
        const Json report = kyr::diskReport(disk, 0);
        // The default turns a missing member into a failed comparison that names the disk, where a
        // plain lookup could end the test.
        EXPECT_EQ(report.value("verdict", ""), c.verdict);
        EXPECT_EQ(report.value("reasons", Json::array()), Json(c.reasons));
        // "reason" is the one-line form of "reasons". For ata-pending-sectors it must be "Current
        // Pending Sector Count (C5) raw 8 > 0; Offline Uncorrectable Sector Count (C6) raw 2 > 0",
        // with no separator before the first or after the last.
        std::string joined;
        for (const auto& r : c.reasons)
            joined += (joined.empty() ? "" : "; ") + r;
        EXPECT_EQ(report.value("reason", ""), joined);
        // Both branches assert, so a temperature that appears where none was recorded fails just
        // as a wrong one does.
        if (c.temperature)
            EXPECT_EQ(report.value("temperature", Json()), Json(*c.temperature));
        else
            EXPECT_FALSE(report.contains("temperature"));
        // Checked in both directions: a disk in standby must carry "asleep", and the other unknown
        // disks, such as the virtual one, must not. The verdict is a char pointer, so one side is
        // made a std::string to compare the text and not the addresses.
        EXPECT_EQ(report.contains("asleep"),
                  c.verdict == std::string("unknown") &&
                      c.reasons == std::vector<std::string>{"in standby"});
        if (c.shows) shown.insert(c.shows);
    }
    // Adding a rule to kyr::verdictRules() fails here until some row above names it in "shows", or
    // until it is exempted by what it reads.
    for (const auto& rule : kyr::verdictRules()) {
        // Only udisks2 and Linux show these; their table is in the udisks2 tests. The growth
        // of sector counts needs a history: the core's history tests show it.
        const std::string reads = rule.reads;
        // The exemption goes by the "reads" text alone, so it covers every rule that reads one of
        // these sources, whatever its condition.
        if (reads == "udisks2's count of bad sectors" || reads == "NVMe controller state" ||
            reads == "ATA attributes 05, C5, C6: raw, in the disk's history")
            continue;
        // Joined the same way as the rows write it: the "reads" text "NVMe Percentage Used" and
        // the condition ">= 90" give "NVMe Percentage Used: >= 90".
        EXPECT_TRUE(shown.count(reads + ": " + rule.condition))
            << "no disk shows: " << rule.reads << ", " << rule.condition;
    }
}

// A disk without health data says what would give it where anything would, and a disk that
// gave its data, or one in standby, says nothing of the kind.
TEST(DiskVerdict, ADiskWithoutHealthDataSaysWhatWouldGiveIt) {
    // Each kind of obstacle has its own advice: the USB enclosure, the host of a virtual machine,
    // and the system that refuses the NVMe log. The last row with advice does have a temperature,
    // so a temperature alone does not count as health data here.
    const struct {
        const char* fixture;
        const char* help; // a part of the help, or nullptr for none
    } cases[] = {
        {"usb-bridge-serial-with-high-bytes", "USB enclosure that passes SMART commands on"},
        {"virtual-disk", "the machine that hosts this one"},
        {"nvme-log-refused-temperature-only", "Windows 10 and later read an NVMe drive's"},
        {"disk-asleep", nullptr},
        {"ata-smart-with-thresholds", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        RecordedDisk disk = RecordedDisk::load(fixturePath(c.fixture));
        const Json report = kyr::diskReport(disk, 0);
        // Only a fragment is looked for, so the rest of the advice can be reworded freely. A
        // missing "healthHelp" reads as empty text, in which the fragment is not found, and so
        // fails too.
        if (c.help)
            EXPECT_NE(report.value("healthHelp", "").find(c.help), std::string::npos)
                << report.value("healthHelp", "");
        else
            EXPECT_FALSE(report.contains("healthHelp")) << report.dump();
    }
}

// What a user reads at a glance names its subject and the first reason in words; the drive's
// own status says what the verdict says.
TEST(DiskVerdict, TheSummaryAndTheStatusAgreeWithTheVerdict) {
    // The status is not a copy of the verdict: the failed self-test gives a bad summary while the
    // status stays "ok", and the disks with an unknown verdict have no status. The summary takes
    // up a single reason: ata-pending-sectors has two, the 8 pending and the 2 uncorrectable
    // sectors, and only the first is named.
    const struct {
        const char* fixture;
        const char* summary;
        const char* status; // or none
    } cases[] = {
        {"nvme-health-log", "Health good", "ok"},
        {"virtual-disk", "Health unknown", nullptr},
        {"disk-asleep", "Health unknown", nullptr},
        {"ata-pending-sectors", "Caution: 8 pending sectors", "ok"},
        {"sas-smart-status-failing", "Bad: SMART status failing", "failure predicted"},
        {"ata-old-age-temperature-at-threshold", "Caution: temperature at the drive's limit", "ok"},
        {"ata-self-test-read-failure", "Bad: last self-test: read failure", "ok"},
        {"ata-attribute-without-valid-value", "Health good", "ok"},
        {"nvme-persistent-memory-read-only", "Bad: persistent memory read-only",
         "failure predicted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        RecordedDisk disk = RecordedDisk::load(fixturePath(c.fixture));
        const Json report = kyr::diskReport(disk, 0);
        EXPECT_EQ(report.value("summary", ""), c.summary);
        // The dash stands for an absent status on both sides. No row expects a dash as a real
        // status, so a missing member cannot be mistaken for one that is present.
        EXPECT_EQ(report.value("status", "-"), c.status ? c.status : "-");
        // Every reason in the properties, by its number.
        ASSERT_TRUE(report.contains("explained"));
        // The report is const, so looking up a key that is not there would be undefined rather
        // than add it, which is why the presence of "explained" is asserted first. Equal sizes
        // mean that each reason has its explanation, "no warnings" included.
        EXPECT_EQ(report["explained"].size(), report["reasons"].size());
    }
    RecordedDisk disk = RecordedDisk::load(fixturePath("ata-pending-sectors"));
    // The explanations are keyed by the reason's number as text, counted from 1, so "1" belongs to
    // the first entry of "reasons". The text is compared whole, since it is what the user reads:
    // what was found, what it means and what to do.
    EXPECT_EQ(kyr::diskReport(disk, 0)["explained"]["1"],
              "8 pending sectors: sectors the drive could not read; it replaces them when they "
              "are next written. What to do: back up what matters now, and watch whether the "
              "count grows");
}

// Where a drive's maker gives an attribute a meaning of its own, the attribute carries it.
TEST(DiskReport, AnAttributeIsNamedAsItsMakerDefinesIt) {
    // The same recording has a good verdict in the table of verdicts, although C6 has a raw count
    // above 0. The name given here is the other half of that: the count is of sectors read, not of
    // sectors that failed.
    RecordedDisk disk = RecordedDisk::load(fixturePath("ata-maker-defined-c6"));
    const Json report = kyr::diskReport(disk, 0);
    // Stops the test if an entry is missing, because the lines below index the second one
    // directly.
    ASSERT_EQ(report["health"].size(), 2u);
    EXPECT_EQ(report["health"][1]["name"], "Total Count of Read Sectors");
    EXPECT_EQ(report["health"][1]["raw"], 5321);
    // The meaning depends on the model and the attribute together. The same attribute on another
    // model gives nothing, and so does another attribute on the right model; only the pair of both
    // gives a name.
    EXPECT_EQ(kyr::makersMeaning("OCZ-VERTEX2", 0xC6), nullptr) << "another controller";
    EXPECT_EQ(kyr::makersMeaning("CT128M225", 0xC5), nullptr);
    EXPECT_NE(kyr::makersMeaning("CT128M225", 0xC6), nullptr);
}

// The README's table of the rules is this table.
TEST(DiskVerdict, TheReadmeListsEachRule) {
    // Reads the README from the source tree, so an edit to it counts at the next run without a
    // rebuild.
    std::ifstream in(std::string(TALVIX_SOURCE_DIR) + "/README.md");
    // Without this, an unreadable file would give an empty text and a misleading failure for each
    // rule.
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator are needed: without them the line declares a
    // function named readme instead of a string.
    const std::string readme((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    for (const auto& rule : kyr::verdictRules()) {
        // The row has to match to the letter, with one space on each side of a cell. Padding the
        // README's columns to line them up would break the match.
        const std::string row = std::string("| ") + rule.reads + " | " + rule.condition + " | " +
                                kyr::ruleVerdictText(rule) + " |";
        // Checks one direction only: each rule must have its row, while a row in the README that
        // matches no rule is not noticed.
        EXPECT_NE(readme.find(row), std::string::npos) << row;
    }
}

// The requests go to real drivers that no test here can run: their bytes are checked against
// the public layouts, field by field.
TEST(DiskRequests, FollowThePublicLayouts) {
    // Reads a little-endian number of the given width, starting at its last byte. For the bytes 00
    // 02 00 00 the value goes 0, 0, 2 and then 2 * 256 + 0 = 512. An offset past the end throws
    // from at() rather than reading beyond the request.
    const auto field = [](const std::string& bytes, size_t offset, size_t width) {
        std::uint64_t value = 0;
        // The index is unsigned, so it is tested before it is decreased; a condition of i >= 0
        // would hold for ever. The cast in the body keeps a byte such as 0xB0 from being
        // sign-extended and filling the upper bits of the value where char is signed.
        for (size_t i = width; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
        return value;
    };
    const std::string nvme = kyr::nvmeHealthLogRequest();
    // 560 bytes in all. The room for the log counts because the drive's answer comes back in the
    // same layout, with the log behind the two headers.
    EXPECT_EQ(nvme.size(), 8u + 40u + 512u) << "query, protocol data, room for the log";
    const std::string smart = kyr::smartThresholdsRequest();
    // The packed SENDCMDINPARAMS: 4 bytes of buffer size, 8 of registers, 1 of drive number, 3 and
    // 16 reserved, and 1 byte of buffer. With the usual alignment padding the structure would be
    // longer than 33 bytes.
    EXPECT_EQ(smart.size(), 33u);
    const std::string selfTest = kyr::nvmeSelfTestLogRequest();
    // Same two headers, but a longer log: a 4-byte head and 20 results of 28 bytes each make 564.
    EXPECT_EQ(selfTest.size(), 8u + 40u + 564u);
    // Offsets count from the start of the request, so the protocol data begins at 8.
    // ProtocolDataOffset itself counts from there: 40 puts the log at byte 48 of the request. For
    // the self-test request only the two fields that set it apart, the log page and the length,
    // are listed.
    const struct {
        // A reference to one of the three strings above, which must therefore be declared before
        // the table and outlive it.
        const std::string& request;
        size_t offset, width;
        std::uint64_t value;
        const char* what;
    } fields[] = {
        {nvme, 0, 4, 50, "PropertyId: StorageDeviceProtocolSpecificProperty"},
        {nvme, 4, 4, 0, "QueryType: PropertyStandardQuery"},
        {nvme, 8, 4, 3, "ProtocolType: ProtocolTypeNvme"},
        {nvme, 12, 4, 2, "DataType: NVMeDataTypeLogPage"},
        {nvme, 16, 4, 2, "ProtocolDataRequestValue: the health log"},
        {nvme, 20, 4, 0, "ProtocolDataRequestSubValue"},
        {nvme, 24, 4, 40, "ProtocolDataOffset"},
        {nvme, 28, 4, 512, "ProtocolDataLength"},
        {selfTest, 16, 4, 6, "ProtocolDataRequestValue: the device self-test log"},
        {selfTest, 28, 4, 564, "ProtocolDataLength"},
        {smart, 0, 4, 512, "cBufferSize"},
        {smart, 4, 1, 0xD1, "bFeaturesReg: SMART READ THRESHOLDS"},
        {smart, 5, 1, 1, "bSectorCountReg"},
        {smart, 6, 1, 1, "bSectorNumberReg"},
        {smart, 7, 1, 0x4F, "bCylLowReg"},
        {smart, 8, 1, 0xC2, "bCylHighReg"},
        {smart, 9, 1, 0xA0, "bDriveHeadReg"},
        {smart, 10, 1, 0xB0, "bCommandReg: SMART"},
        {smart, 12, 1, 0, "bDriveNumber"},
    };
    // The field's name is the only thing in the message that tells the rows apart, so each row
    // needs its own.
    for (const auto& f : fields)
        EXPECT_EQ(field(f.request, f.offset, f.width), f.value) << f.what;
}
