// NVMe health: the SMART / health information log (log page 2), as the storage driver answers
// a protocol-specific property query for it.
#pragma once

#include "run/Json.h"
#include "verdict/Verdict.h"

#include <optional>
#include <string>
#include <string_view>

namespace kyr {

struct NvmeHealth {
    // The whole log by field, for the document's "nvme" list.
    Json log = Json::object();
    // The attributes a user reads, for the "health" list: key, name, raw (and text).
    Json attributes = Json::array();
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

// The same from a health log that another reader has laid out by field (as in NvmeHealth::log,
// with the fields it has): the warning bits as members, the attributes, the failure and what
// the verdict reads.
NvmeHealth nvmeHealthFromLog(Json log);

} // namespace kyr
