// What udisks2, the system's disk daemon, tells of each drive's health over D-Bus: the SMART
// attributes and the NVMe health log, which an ordinary user cannot read from the drives
// themselves. The daemon reads them as root, caches them and never wakes a sleeping disk for them.
#pragma once

#include "decode/HealthEntries.h"
#include "verdict/Verdict.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace kyr {

struct UdisksDrive {
    // What the drive's health entries show beside its ATA attributes (facts.ata): an NVMe
    // disk's health log by field, an ATA drive's power-on hours where no attribute gives them.
    DiskHealth health;
    // The drive's own word that it is failing (ATA SMART status, NVMe critical warning).
    std::optional<bool> failurePredicted;
    // The same, or a pre-failure attribute at its threshold.
    std::optional<bool> failing;
    // What the verdict rests on: the SMART status, the attributes or the NVMe log, the drive's
    // temperature; or why there is none (noHealthData).
    DiskFacts facts;
    // The drive's whole model, where the daemon gives it.
    std::string model;
    // When the daemon last read the drive's health: "read 4 min ago"; empty where it has not.
    std::string readAt;
};

// The reason of an NVMe drive whose health log the daemon does not read (before 2.10).
extern const char* const UDISKS_WITHOUT_NVME;

// By the name of the disk's whole block device (sda, nvme0n1), as /sys/block names it.
using UdisksDrives = std::map<std::string, UdisksDrive>;

// What the udisks2 daemon on the bus at address tells by the deadline; none where no bus or no
// daemon answers. Runs to the deadline at most, whatever the bus does.
std::optional<UdisksDrives> readUdisks(const std::string& address,
                                       std::chrono::steady_clock::time_point deadline);

} // namespace kyr
