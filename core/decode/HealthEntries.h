// A disk's health as its readers read it, in typed records, and the one writer of what the
// document shows of it: the disk's entries of the "health" list and its NVMe log in "nvme".
// Each entry names its disk first (Windows by its index, Linux by its device's name).
#pragma once

#include "decode/NvmeHealth.h"
#include "run/Json.h"
#include "verdict/Verdict.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kyr {

// A temperature sensor of a hardware-monitor driver (hwmon's tempN), in degrees Celsius beside
// the kernel's millidegrees.
struct HwmonSensor {
    int number = 0;
    std::string name;    // its label, or "Temperature"
    std::string monitor; // the driver ("nvme", "drivetemp"), which tells it from an attribute
    long long raw = 0;   // millidegrees
    double celsius = 0;
    // Its limits and records, each where the driver sets one, in the order of HWMON_LIMITS.
    std::array<std::optional<double>, 6> limits;
    std::optional<bool> alarm;
};

// A sensor's limits and records: hwmon's file suffix, the entry's member.
struct HwmonLimit {
    const char* suffix;
    const char* key;
};
extern const HwmonLimit HWMON_LIMITS[6];
// The limits that are the drive's own warning and critical temperatures.
constexpr std::size_t HWMON_MAX = 1, HWMON_CRITICAL = 3;

// An NVMe controller's own word on itself ("live", "resetting", "dead").
struct ControllerState {
    std::string controller; // nvme0
    std::string state;
};

// What the entries show besides the ATA attributes (which are the verdict's facts).
struct DiskHealth {
    std::vector<HwmonSensor> sensors;
    std::vector<ControllerState> controllers;
    std::optional<NvmeLog> nvme;
    // Power-on hours that udisks2 gives where the drive has no attribute 9 for them.
    std::optional<std::uint64_t> powerOnHours;
    // The storage driver's temperature of a disk without readable health data.
    std::optional<int> temperature;
};

// The disk's entries, in this order: sensors, controller states, ATA attributes, power-on
// hours, the NVMe log's attributes, the driver's temperature.
Json healthEntries(const Json& disk, const DiskHealth& health,
                   const std::vector<AtaAttributeFacts>& ata);

// The disk's NVMe log by field, its critical warning's bits as members right after it.
Json nvmeLogObject(const Json& disk, const NvmeLog& log);

} // namespace kyr
