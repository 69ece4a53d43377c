// What an ordinary user may read of a disk's health: the temperature sensors that the
// hardware-monitor drivers (nvme, drivetemp) register for it, and an NVMe controller's state.
#include "linux/Readers.h"
#include "linux/SysFile.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace kyr {

namespace {

constexpr std::string_view DISK_MONITORS[] = {"nvme", "drivetemp"};

bool isDiskMonitor(const std::string& hwmon) {
    const auto name = readAttribute(hwmon + "/name");
    if (!name) return false;
    for (const auto monitor : DISK_MONITORS)
        if (*name == monitor) return true;
    return false;
}

void addSensors(std::vector<HwmonSensor>& sensors, const std::string& hwmon) {
    const std::string monitor = readAttribute(hwmon + "/name").value_or("");
    for (int n = 1; n < 16; ++n) {
        const std::string sensor = hwmon + "/temp" + std::to_string(n);
        const auto input = readNumber(sensor + "_input");
        if (!input) continue;
        // The kernel gives millidegrees Celsius.
        HwmonSensor s;
        s.number = n;
        s.name = readAttribute(sensor + "_label").value_or("Temperature");
        s.monitor = monitor;
        s.raw = *input;
        s.celsius = static_cast<double>(*input) / 1000.0;
        for (std::size_t i = 0; i < s.limits.size(); ++i)
            // A limit of 0 K or 65535 K (-273.15 or 65261.85 °C) is a threshold the drive
            // leaves unset: no limit.
            if (const auto value = readNumber(sensor + HWMON_LIMITS[i].suffix);
                value && *value > -273000 && *value < 65000000)
                s.limits[i] = static_cast<double>(*value) / 1000.0;
        if (const auto alarm = readNumber(sensor + "_alarm")) s.alarm = *alarm != 0;
        sensors.push_back(std::move(s));
    }
}

// The devices a disk hangs on: its own device, and where that is an NVMe subsystem (native
// multipath), the controllers the subsystem lists (nvme0, nvme1, ...).
std::vector<std::string> controllersOf(const std::string& block) {
    std::vector<std::string> controllers;
    const auto device = resolvedPath(block + "/device");
    if (!device) return controllers;
    controllers.push_back(*device);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*device, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(0, 4, "nvme") == 0 &&
            name.find_first_not_of("0123456789", 4) == std::string::npos)
            if (const auto controller = resolvedPath(entry.path().string()))
                controllers.push_back(*controller);
    }
    return controllers;
}

} // namespace

std::vector<TemperatureFacts> temperatureFacts(const DiskHealth& health) {
    std::vector<TemperatureFacts> temperatures;
    for (const HwmonSensor& s : health.sensors) {
        TemperatureFacts t;
        t.name = s.name;
        t.celsius = s.celsius;
        // A sensor's _max is the drive's warning limit (NVMe's warning composite temperature,
        // a SATA drive's recommended maximum).
        t.warning = s.limits[HWMON_MAX];
        t.critical = s.limits[HWMON_CRITICAL];
        t.alarm = s.alarm.value_or(false);
        temperatures.push_back(std::move(t));
    }
    return temperatures;
}

DiskMonitors diskMonitors(const std::string& root) {
    DiskMonitors monitors;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(root + "/sys/class/hwmon", error)) {
        const std::string hwmon = entry.path().string();
        if (!isDiskMonitor(hwmon)) continue;
        if (const auto device = resolvedPath(hwmon + "/device")) monitors[*device].push_back(hwmon);
    }
    // The folder's order is the file system's: hwmon2 before hwmon10, whatever it is.
    for (auto& [device, folders] : monitors)
        std::sort(folders.begin(), folders.end(), diskNameLess);
    return monitors;
}

DiskHealth diskHealth(const std::string& root, const std::string& name,
                      const DiskMonitors* monitors) {
    DiskHealth health;
    const std::string block = root + "/sys/block/" + name;
    const auto controllers = controllersOf(block);
    DiskMonitors ownMonitors;
    if (!monitors) {
        ownMonitors = diskMonitors(root);
        monitors = &ownMonitors;
    }
    for (const auto& controller : controllers)
        if (const auto found = monitors->find(controller); found != monitors->end())
            for (const auto& hwmon : found->second)
                addSensors(health.sensors, hwmon);
    // An NVMe controller's own word on itself: live, resetting, dead...
    if (name.compare(0, 4, "nvme") != 0) return health;
    for (const auto& controller : controllers)
        if (auto state = readAttribute(controller + "/state"))
            health.controllers.push_back(
                {std::filesystem::path(controller).filename().string(), std::move(*state)});
    return health;
}

} // namespace kyr
