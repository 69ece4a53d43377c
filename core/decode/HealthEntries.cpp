#include "decode/HealthEntries.h"

#include "verdict/Attributes.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kyr {

const HwmonLimit HWMON_LIMITS[6] = {
    {"_min", "min"},       {"_max", "max"},       {"_lcrit", "lowCritical"},
    {"_crit", "critical"}, {"_lowest", "lowest"}, {"_highest", "highest"},
};

namespace {

double closeDouble(const NvmeCounter& c) {
    return static_cast<double>(c.high) * 18446744073709551616.0 + static_cast<double>(c.low);
}

// A counter as a whole number while it fits 64 bits, beyond that a close double.
Json counterFigure(const NvmeCounter& c) {
    if (c.high == 0) return c.low;
    return closeDouble(c);
}

// Data units as bytes: whole where they fit in 64 bits.
Json dataBytes(const NvmeCounter& units) {
    constexpr auto unit = static_cast<std::uint64_t>(NVME_DATA_UNIT_BYTES);
    if (units.high == 0 && units.low <= UINT64_MAX / unit) return units.low * unit;
    return closeDouble(units) * NVME_DATA_UNIT_BYTES;
}

std::string warningText(std::uint8_t bits) {
    std::string text;
    for (const NvmeWarningBit& w : NVME_WARNING_BITS)
        if (bits & (1u << w.bit)) text += (text.empty() ? "" : ", ") + std::string(w.text);
    return text.empty() ? "none" : text;
}

using Field =
    std::variant<std::uint8_t NvmeLog::*, std::optional<long long> NvmeLog::*,
                 std::optional<std::uint64_t> NvmeLog::*, std::optional<NvmeCounter> NvmeLog::*>;

// The log's fields in the order of the "nvme" list. Those that a user reads have their number
// as disk tools list the log (01 to 0F, in the order of the log's fields), two hex digits as
// the ATA attributes have, and are the "health" entries, in the same order.
const struct LogField {
    const char* key;
    Field field;
    const char* number;
    const char* name;
} LOG_FIELDS[] = {
    {"criticalWarning", &NvmeLog::criticalWarning, "01", "Critical Warning"},
    {"temperature", &NvmeLog::temperature, "02", "Temperature"},
    {"availableSpare", &NvmeLog::availableSpare, "03", "Available Spare"},
    {"availableSpareThreshold", &NvmeLog::availableSpareThreshold, "04",
     "Available Spare Threshold"},
    {"percentageUsed", &NvmeLog::percentageUsed, "05", "Percentage Used"},
    {"dataUnitsRead", &NvmeLog::dataUnitsRead, "06", "Data Read"},
    {"dataUnitsWritten", &NvmeLog::dataUnitsWritten, "07", "Data Written"},
    {"hostReadCommands", &NvmeLog::hostReadCommands, nullptr, nullptr},
    {"hostWriteCommands", &NvmeLog::hostWriteCommands, nullptr, nullptr},
    {"controllerBusyMinutes", &NvmeLog::controllerBusyMinutes, nullptr, nullptr},
    {"powerCycles", &NvmeLog::powerCycles, "0B", "Power Cycles"},
    {"powerOnHours", &NvmeLog::powerOnHours, "0C", "Power-On Hours"},
    {"unsafeShutdowns", &NvmeLog::unsafeShutdowns, "0D", "Unsafe Shutdowns"},
    {"mediaErrors", &NvmeLog::mediaErrors, "0E", "Media and Data Integrity Errors"},
    {"errorLogEntries", &NvmeLog::errorLogEntries, "0F", "Error Log Entries"},
    {"warningTemperatureMinutes", &NvmeLog::warningTemperatureMinutes, nullptr, nullptr},
    {"criticalTemperatureMinutes", &NvmeLog::criticalTemperatureMinutes, nullptr, nullptr},
};

// The field's figure; null where the reader did not read it.
Json figure(const NvmeLog& log, const Field& field) {
    return std::visit(
        [&](auto member) -> Json {
            const auto& value = log.*member;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::uint8_t>) {
                return value;
            } else {
                if (!value) return nullptr;
                if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, NvmeCounter>)
                    return counterFigure(*value);
                else
                    return *value;
            }
        },
        field);
}

void addNvmeEntries(Json& entries, const Json& disk, const NvmeLog& log) {
    for (const LogField& f : LOG_FIELDS) {
        Json raw = figure(log, f.field);
        if (!f.number || raw.is_null()) continue;
        Json entry = Json::object();
        entry["disk"] = disk;
        entry["key"] = f.key;
        entry["name"] = f.name;
        entry["number"] = f.number;
        entry["raw"] = raw;
        // The figure in its unit: the data units as bytes.
        const auto* units = std::get_if<std::optional<NvmeCounter> NvmeLog::*>(&f.field);
        if (units && (*units == &NvmeLog::dataUnitsRead || *units == &NvmeLog::dataUnitsWritten))
            entry["value"] = dataBytes(*(log.**units));
        else
            entry["value"] = std::move(raw);
        if (std::holds_alternative<std::uint8_t NvmeLog::*>(f.field))
            entry["text"] = warningText(log.criticalWarning);
        entries.push_back(std::move(entry));
    }
}

Json sensorEntry(const Json& disk, const HwmonSensor& s) {
    Json entry = Json::object();
    entry["disk"] = disk;
    entry["id"] = "temp" + std::to_string(s.number);
    entry["name"] = s.name;
    // The sensor's number as hwmon and `sensors` give it, beside the attributes' numbers.
    entry["number"] = "temp" + std::to_string(s.number);
    entry["monitor"] = s.monitor;
    entry["raw"] = s.raw;
    entry["celsius"] = s.celsius;
    entry["value"] = s.celsius;
    for (std::size_t i = 0; i < s.limits.size(); ++i)
        if (s.limits[i]) entry[HWMON_LIMITS[i].key] = *s.limits[i];
    if (s.alarm) entry["alarm"] = *s.alarm;
    return entry;
}

Json controllerEntry(const Json& disk, const ControllerState& c) {
    Json entry = Json::object();
    entry["disk"] = disk;
    entry["id"] = "state";
    entry["name"] = "Controller state";
    entry["controller"] = c.controller;
    entry["raw"] = c.state;
    entry["value"] = c.state;
    return entry;
}

Json ataEntry(const Json& disk, const AtaAttributeFacts& a) {
    Json entry = Json::object();
    entry["disk"] = disk;
    entry["id"] = a.id;
    entry["name"] = a.name;
    if (a.current) entry["current"] = *a.current;
    if (a.worst) entry["worst"] = *a.worst;
    if (a.threshold) entry["threshold"] = *a.threshold;
    if (a.raw)
        entry["raw"] = *a.raw;
    else if (a.rawBelowZero)
        entry["raw"] = *a.rawBelowZero;
    addAtaFigures(entry, a.id, a.raw);
    return entry;
}

Json powerOnEntry(const Json& disk, std::uint64_t hours) {
    Json entry = Json::object();
    entry["disk"] = disk;
    entry["key"] = "powerOnHours";
    entry["name"] = "Power-On Hours";
    entry["raw"] = hours;
    return entry;
}

Json temperatureEntry(const Json& disk, int celsius) {
    Json entry = Json::object();
    entry["disk"] = disk;
    entry["id"] = 194;
    entry["name"] = "Temperature";
    entry["raw"] = celsius;
    entry["number"] = ataAttributeNumber(194);
    entry["value"] = celsius;
    return entry;
}

} // namespace

Json healthEntries(const Json& disk, const DiskHealth& health,
                   const std::vector<AtaAttributeFacts>& ata) {
    Json entries = Json::array();
    for (const HwmonSensor& s : health.sensors)
        entries.push_back(sensorEntry(disk, s));
    for (const ControllerState& c : health.controllers)
        entries.push_back(controllerEntry(disk, c));
    for (const AtaAttributeFacts& a : ata)
        entries.push_back(ataEntry(disk, a));
    if (health.powerOnHours) entries.push_back(powerOnEntry(disk, *health.powerOnHours));
    if (health.nvme) addNvmeEntries(entries, disk, *health.nvme);
    if (health.temperature) entries.push_back(temperatureEntry(disk, *health.temperature));
    return entries;
}

Json nvmeLogObject(const Json& disk, const NvmeLog& log) {
    Json j = Json::object();
    j["disk"] = disk;
    for (const LogField& f : LOG_FIELDS) {
        Json value = figure(log, f.field);
        if (value.is_null()) continue;
        j[f.key] = std::move(value);
        if (std::holds_alternative<std::uint8_t NvmeLog::*>(f.field))
            for (const NvmeWarningBit& w : NVME_WARNING_BITS)
                j[w.key] = (log.criticalWarning & (1u << w.bit)) != 0;
    }
    for (std::size_t i = 0; i < log.temperatureSensors.size(); ++i)
        if (const auto& t = log.temperatureSensors[i])
            j["temperatureSensor" + std::to_string(i + 1)] = *t;
    return j;
}

} // namespace kyr
