// What the Linux core reads from the system. Each reader takes the root under which it finds
// /proc, /sys, /dev and /etc ("" on a real run, a fixture tree in the tests). Each value is
// present only when the system showed it.
#pragma once

#include "decode/HealthEntries.h"
#include "document/RunQueries.h"
#include "linux/Udisks.h"
#include "verdict/Verdict.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kyr {

// What uname() tells; passed in so that the tests choose it.
struct SystemName {
    std::string hostName;
    std::string kernel;
    std::string machine;
};

SystemName systemName();
Json computerInfo(const std::string& root, const SystemName& system);

// A mounted file system that holds data, from /proc/self/mountinfo.
struct Mount {
    std::string mountPoint;
    std::string device;
    std::string filesystem;
    std::string label;
    // The size of the block device under it; 0 when it has none or it is unknown.
    unsigned long long deviceBytes = 0;
    // The name it goes by: unique among the mounts, what tells it apart first.
    std::string title;
    // Where else the same file system is mounted (bind mounts of it or of its folders).
    std::vector<std::string> otherMountPoints;
    // "container" for a container runtime's overlay, "image" for a squashfs image (a snap);
    // empty for a volume as a user means one.
    std::string kind;
};

// Mount points and devices with their escapes (\040 and the like) decoded; pseudo file
// systems left out, and one entry per file system (a btrfs subvolume counting as one of its
// own), at its mount of the widest root, with its other mount points beside.
std::vector<Mount> dataMounts(const std::string& root);

struct Space {
    unsigned long long total = 0;
    unsigned long long free = 0;
    unsigned long long available = 0;
};
// What a volume's own thread asks at its mount point; on a dead network mount it may never
// answer.
struct Probe {
    bool isDirectory = false;
    std::optional<Space> space;
};
using MountProbe = std::function<Probe(const std::string& mountPoint)>;

// stat and statvfs.
Probe probeMountPoint(const std::string& mountPoint);
// What mountinfo tells of the volume, without asking its mount point.
Json knownVolume(const Mount& mount);
// The volume's object, or null when its mount point is not a folder (a file bound over a file,
// as containers do with /etc/hosts).
Json volumeInfo(const Mount& mount, const MountProbe& probe);

// The whole disks of /sys/block in natural order (nvme2n1 before nvme10n1): no partitions, no loop
// or zram device without a backing, no ram disk, no device built on other block devices
// (device-mapper, md), no hidden NVMe path.
std::vector<std::string> diskNames(const std::string& root);
bool diskNameLess(const std::string& a, const std::string& b);
// The folders of the disk monitors' sensors (hwmon: nvme, drivetemp), by the resolved path of
// the device each belongs to: read once per run, for all disks.
using DiskMonitors = std::map<std::string, std::vector<std::string>>;
DiskMonitors diskMonitors(const std::string& root);

// The disk's object, with its verdict, its health entries (temperature sensors, the NVMe
// controller's state, and what udisks2 told of the drive) in a "health" array, and an NVMe
// disk's health log from udisks2 in "nvme"; udisks null where udisks2 did not answer. monitors
// null: they are read for this disk alone.
Json diskInfo(const std::string& root, const std::string& name, const UdisksDrive* udisks = nullptr,
              const DiskMonitors* monitors = nullptr);
// What the system shows of one disk's health: its hardware-monitor temperature sensors (nvme,
// drivetemp) and, on NVMe, the controllers' states.
DiskHealth diskHealth(const std::string& root, const std::string& name,
                      const DiskMonitors* monitors = nullptr);
// The sensors' temperatures, for the disk's verdict, in the sensors' order.
std::vector<TemperatureFacts> temperatureFacts(const DiskHealth& health);

// Every query of a run on the system under root, with udisks2 asked on the bus at udisksBus
// (none when empty); reportQueries() is this with root "", probeMountPoint and the system bus.
ReportQueries linuxQueries(const std::string& root, const MountProbe& probe,
                           const std::string& udisksBus = {});

} // namespace kyr
