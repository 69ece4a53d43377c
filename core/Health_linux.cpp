// What an ordinary user may read of a disk's health: the temperature sensors that the
// hardware-monitor drivers (nvme, drivetemp) register for it, and an NVMe controller's state.
#include "Queries_linux.h"
#include "SysFile_linux.h"

#include <filesystem>
#include <string_view>

namespace kyr {

namespace {

constexpr std::string_view DISK_MONITORS[] = {"nvme", "drivetemp"};

// A sensor's limits and records beside its reading, all in millidegrees Celsius.
constexpr struct {
    const char* suffix;
    const char* key;
} LIMITS[] = {
    {"_min", "min"},       {"_max", "max"},       {"_lcrit", "lowCritical"},
    {"_crit", "critical"}, {"_lowest", "lowest"}, {"_highest", "highest"},
};

// The kernel writes negative temperatures with a sign.
std::optional<long long> readTemperature(const std::string& path) {
    const auto text = readAttribute(path);
    if (!text) return std::nullopt;
    try {
        size_t used = 0;
        const long long value = std::stoll(*text, &used);
        if (used == text->size()) return value;
    } catch (...) {
    }
    return std::nullopt;
}

bool isDiskMonitor(const std::string& hwmon) {
    const auto name = readAttribute(hwmon + "/name");
    if (!name) return false;
    for (const auto monitor : DISK_MONITORS)
        if (*name == monitor) return true;
    return false;
}

void addSensors(Json& health, const std::string& hwmon, const std::string& disk) {
    for (int n = 1; n < 16; ++n) {
        const std::string sensor = hwmon + "/temp" + std::to_string(n);
        const auto input = readTemperature(sensor + "_input");
        if (!input) continue;
        Json entry = Json::object();
        entry["disk"] = disk;
        entry["id"] = "temp" + std::to_string(n);
        entry["name"] = readAttribute(sensor + "_label").value_or("Temperature");
        entry["raw"] = *input;
        entry["celsius"] = static_cast<double>(*input) / 1000.0;
        for (const auto& limit : LIMITS)
            if (const auto value = readTemperature(sensor + limit.suffix))
                entry[limit.key] = static_cast<double>(*value) / 1000.0;
        if (const auto alarm = readNumber(sensor + "_alarm")) entry["alarm"] = *alarm != 0;
        health.push_back(std::move(entry));
    }
}

} // namespace

Json diskHealth(const std::string& root, const std::string& name) {
    Json health = Json::array();
    const std::string block = root + "/sys/block/" + name;
    const auto device = resolvedPath(block + "/device");
    if (!device) return health;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(root + "/sys/class/hwmon", error)) {
        const std::string hwmon = entry.path().string();
        if (isDiskMonitor(hwmon) && resolvedPath(hwmon + "/device") == device)
            addSensors(health, hwmon, name);
    }
    // The NVMe controller's own word on itself: live, resetting, dead...
    if (name.compare(0, 4, "nvme") == 0) {
        if (const auto state = readAttribute(block + "/device/state")) {
            Json entry = Json::object();
            entry["disk"] = name;
            entry["id"] = "state";
            entry["name"] = "Controller state";
            entry["raw"] = *state;
            health.push_back(std::move(entry));
        }
    }
    return health;
}

} // namespace kyr
