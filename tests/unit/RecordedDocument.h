// The Windows core's document made by the core's own code from recorded disks
// (tests/fixtures/disks): what the default configuration's tests read, so that they show what
// today's core says, never a text written by hand that it can no longer produce.
#pragma once

#include "run/Json.h"

#include <string>
#include <vector>

namespace talvix::test {

struct RecordedVolume {
    std::string letter, label, filesystem;
    unsigned long long total = 0, free = 0, available = 0;
};

// Disk i of the document is the recorded disk named fixtures[i] ("nvme-health-log"), read as
// the core reads a disk; the volumes carry the core's space figures. As the document's text.
std::string recordedDocument(const std::string& os, const std::vector<RecordedVolume>& volumes,
                             const std::vector<std::string>& fixtures);

// The path of a recorded disk.
std::string recordedDiskPath(const std::string& fixture);

} // namespace talvix::test
