// What an ordinary user may read of a disk's health: the temperature sensors that the
// hardware-monitor drivers (nvme, drivetemp) register for it, and an NVMe controller's state.
#include "linux/Readers.h"
#include "linux/SysFile.h"
#include "run/JsonMembers.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace kyr {

namespace {

constexpr std::string_view DISK_MONITORS[] = {"nvme", "drivetemp"};

// A sensor's limits and records beside its reading; the kernel gives millidegrees Celsius.
constexpr struct {
    const char* suffix;
    const char* key;
} LIMITS[] = {
    {"_min", members::min},       {"_max", members::max},       {"_lcrit", members::lowCritical},
    {"_crit", members::critical}, {"_lowest", members::lowest}, {"_highest", members::highest},
};

bool isDiskMonitor(const std::string& hwmon) {
    const auto name = readAttribute(hwmon + "/name");
    if (!name) return false;
    for (const auto monitor : DISK_MONITORS)
        if (*name == monitor) return true;
    return false;
}

void addSensors(Json& health, const std::string& hwmon, const std::string& disk) {
    const std::string monitor = readAttribute(hwmon + "/name").value_or("");
    for (int n = 1; n < 16; ++n) {
        const std::string sensor = hwmon + "/temp" + std::to_string(n);
        const auto input = readNumber(sensor + "_input");
        if (!input) continue;
        Json entry = Json::object();
        entry[members::disk] = disk;
        entry[members::id] = "temp" + std::to_string(n);
        entry[members::name] = readAttribute(sensor + "_label").value_or("Temperature");
        // The sensor's number as hwmon and `sensors` give it, beside the attributes' numbers.
        entry[members::number] = "temp" + std::to_string(n);
        // The driver, which tells the sensor from the drive's own attribute of the same name.
        entry[members::monitor] = monitor;
        entry[members::raw] = *input;
        entry[members::celsius] = static_cast<double>(*input) / 1000.0;
        entry[members::value] = entry[members::celsius];
        for (const auto& limit : LIMITS)
            // A limit of 0 K or 65535 K (-273.15 or 65261.85 °C) is a threshold the drive
            // leaves unset: no limit.
            if (const auto value = readNumber(sensor + limit.suffix);
                value && *value > -273000 && *value < 65000000)
                entry[limit.key] = static_cast<double>(*value) / 1000.0;
        if (const auto alarm = readNumber(sensor + "_alarm")) entry[members::alarm] = *alarm != 0;
        health.push_back(std::move(entry));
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

std::vector<TemperatureFacts> temperatureFacts(const Json& health) {
    std::vector<TemperatureFacts> temperatures;
    for (const auto& entry : health) {
        const auto celsius = number(entry, members::celsius);
        if (!celsius) continue;
        TemperatureFacts t;
        t.name = entry.value(members::name, "Temperature");
        t.celsius = *celsius;
        // A sensor's _max is the drive's warning limit (NVMe's warning composite temperature,
        // a SATA drive's recommended maximum).
        t.warning = number(entry, members::max);
        t.critical = number(entry, members::critical);
        t.alarm = entry.value(members::alarm, false);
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

Json diskHealth(const std::string& root, const std::string& name, const DiskMonitors* monitors) {
    Json health = Json::array();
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
                addSensors(health, hwmon, name);
    // An NVMe controller's own word on itself: live, resetting, dead...
    if (name.compare(0, 4, "nvme") != 0) return health;
    for (const auto& controller : controllers) {
        if (const auto state = readAttribute(controller + "/state")) {
            Json entry = Json::object();
            entry[members::disk] = name;
            entry[members::id] = "state";
            entry[members::name] = "Controller state";
            entry[members::controller] = std::filesystem::path(controller).filename().string();
            entry[members::raw] = *state;
            entry[members::value] = *state;
            health.push_back(std::move(entry));
        }
    }
    return health;
}

} // namespace kyr
