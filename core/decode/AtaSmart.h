// ATA SMART: the attribute table of a drive's data block, with each attribute's threshold where
// the thresholds block could be read.
#pragma once

#include "verdict/Attributes.h"
#include "verdict/Verdict.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyr {

struct AtaSmart {
    // Each attribute: id, name, current, worst, threshold (where read), raw; the document's
    // entries are written from them (decode/HealthEntries.h).
    std::vector<AtaAttributeFacts> facts;
    // Whether the thresholds block could be read.
    bool thresholdsRead = false;
    // A pre-failure attribute is failing now (ataPredictsFailure).
    bool thresholdReached = false;
    // The last self-test, from the block's self-test execution status byte.
    std::optional<SelfTestFacts> selfTest;
};

// `block` is the 512-byte SMART data block; `thresholdsAnswer` SMART_RCV_DRIVE_DATA's answer to
// smartThresholdsRequest(), where there is one. None when the block holds no attribute.
std::optional<AtaSmart> decodeAtaSmart(std::string_view block,
                                       std::optional<std::string_view> thresholdsAnswer);

// The attribute's state against its threshold, from its current, worst and threshold: the one
// classification that the drive's status and the verdict read.
AtaState ataAttributeState(const AtaAttributeFacts& attribute);

// A pre-failure attribute failing now: the drive's own status then predicts a failure.
bool ataPredictsFailure(const AtaAttributeFacts& attribute);

// Names the attribute as the drive's maker does, where the maker gives it a meaning of its own.
void nameByMaker(const std::string& model, AtaAttributeFacts& fact);

// The SMART data's self-test execution status byte: its high four bits say how the last
// self-test ended. None for a value the standard does not define.
std::optional<SelfTestFacts> ataSelfTest(unsigned statusByte);

// The model a drive gives in its IDENTIFY DEVICE data, from the ATA Information VPD page (89h)
// that the SCSI layer shows of an ATA disk: the whole name, where other places cut it at 16.
std::optional<std::string> ataIdentifyModel(std::string_view page);

// SMART_RCV_DRIVE_DATA's request for SMART READ THRESHOLDS.
std::string smartThresholdsRequest();

} // namespace kyr
