// NVMe health: the SMART / health information log (log page 2), as the storage driver answers
// a protocol-specific property query for it.
#pragma once

#include "verdict/Verdict.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kyr {

// A 16-byte counter of the log, little-endian as the drive gives it.
struct NvmeCounter {
    std::uint64_t low = 0, high = 0;
};

// The health log by field, each where its reader read it (udisks2 gives no command counts).
struct NvmeLog {
    std::uint8_t criticalWarning = 0;
    std::optional<long long> temperature; // the composite, in degrees Celsius
    std::optional<std::uint64_t> availableSpare, availableSpareThreshold, percentageUsed;
    std::optional<NvmeCounter> dataUnitsRead, dataUnitsWritten, hostReadCommands, hostWriteCommands,
        controllerBusyMinutes, powerCycles, powerOnHours, unsafeShutdowns, mediaErrors,
        errorLogEntries;
    std::optional<std::uint64_t> warningTemperatureMinutes, criticalTemperatureMinutes;
    std::array<std::optional<long long>, 8> temperatureSensors; // degrees Celsius
};

struct NvmeHealth {
    // The whole log, for the document's "nvme" list and its "health" entries.
    NvmeLog log;
    // A critical warning that the drive itself is failing: any bit but the temperature's.
    bool failurePredicted = false;
    // What the verdict reads of the log.
    NvmeLogFacts facts;
    // The composite temperature in degrees Celsius, where the drive reports it.
    std::optional<int> temperature;
};

// IOCTL_STORAGE_QUERY_PROPERTY's request for the log; its answer comes back in a buffer of the
// same size.
std::string nvmeHealthLogRequest();

// The same query's request for the device self-test log.
std::string nvmeSelfTestLogRequest();

// How the newest self-test in the self-test log's answer ended; none where the answer is not a
// whole log or no test has run.
std::optional<SelfTestFacts> decodeNvmeSelfTestLog(std::string_view answer);

// None when the answer is not a whole health log.
std::optional<NvmeHealth> decodeNvmeHealth(std::string_view answer);

// The same from the log page itself, as the drive returns it (512 bytes); none when shorter.
std::optional<NvmeHealth> decodeNvmeLogPage(std::string_view page);

// The same from a health log that another reader has read by field: the failure and what the
// verdict reads. A figure the verdict's type does not hold (a daemon's past the log's own
// width) is none there.
NvmeHealth nvmeHealthOf(NvmeLog log);

} // namespace kyr
