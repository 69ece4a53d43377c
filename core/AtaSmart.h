// ATA SMART: the attribute table of a drive's data block, with each attribute's threshold where
// the thresholds block could be read.
#pragma once

#include "Deadline.h"
#include "Verdict.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyr {

struct AtaSmart {
    // Each attribute: id, name, current, worst, threshold (where read), raw.
    Json attributes = Json::array();
    // The same attributes for the verdict.
    std::vector<AtaAttributeFacts> facts;
    // Whether the thresholds block could be read.
    bool thresholdsRead = false;
    // A pre-failure attribute has fallen to its threshold.
    bool thresholdReached = false;
};

// `block` is the 512-byte SMART data block; `thresholdsAnswer` SMART_RCV_DRIVE_DATA's answer to
// smartThresholdsRequest(), where there is one. None when the block holds no attribute.
std::optional<AtaSmart> decodeAtaSmart(std::string_view block,
                                       std::optional<std::string_view> thresholdsAnswer);

// The attribute's common name, or "Attribute N" for one we do not know.
std::string ataAttributeName(int id);

// SMART_RCV_DRIVE_DATA's request for SMART READ THRESHOLDS.
std::string smartThresholdsRequest();

} // namespace kyr
