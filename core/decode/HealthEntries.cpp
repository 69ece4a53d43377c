/*
 * Turns a disk's typed health records into JSON, either as a flat list of entries or as one object
 * holding the NVMe log by field. healthEntries hands each kind of record to its own small builder
 * and appends the results in a fixed order. Both NVMe outputs walk LOG_FIELDS and read values
 * through figure(), so a row added there appears in the log object and, if it has a number, in the
 * list too. A value that was not read leaves its member or entry out. Nothing is kept between
 * calls.
 */
#include "decode/HealthEntries.h"

#include "verdict/Attributes.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kyr {

// The order is binding: HwmonSensor::limits is indexed by the same positions, and HWMON_MAX (1)
// and HWMON_CRITICAL (3) must keep pointing at "_max" and "_crit".
const HwmonLimit HWMON_LIMITS[6] = {
    {"_min", members::min},       {"_max", members::max},       {"_lcrit", members::lowCritical},
    {"_crit", members::critical}, {"_lowest", members::lowest}, {"_highest", members::highest},
};

namespace {

// The high half counts multiples of 2^64, so high 1 and low 0 give 18446744073709551616.0. A
// double has 53 significant bits, so the lowest digits are rounded away.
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
    // The bound is checked by division because the product itself could wrap before it was
    // compared.
    if (units.high == 0 && units.low <= UINT64_MAX / unit) return units.low * unit;
    return closeDouble(units) * NVME_DATA_UNIT_BYTES;
}

// Joins the texts of the set bits with ", " in table order. A bit that the table does not list
// adds nothing, so a byte with only such bits reads "none".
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
    // The member's type also steers the output: the code below takes a plain std::uint8_t to be
    // the critical warning. A second field of that type would wrongly get the warning's text and
    // bits.
    Field field;
    // Null keeps the field out of the "health" entries while it still shows in "nvme". Only the
    // number is tested, so a row with a number needs a name as well.
    const char* number;
    const char* name;
} LOG_FIELDS[] = {
    {members::criticalWarning, &NvmeLog::criticalWarning, "01", "Critical Warning"},
    {members::temperature, &NvmeLog::temperature, "02", "Temperature"},
    {members::availableSpare, &NvmeLog::availableSpare, "03", "Available Spare"},
    {members::availableSpareThreshold, &NvmeLog::availableSpareThreshold, "04",
     "Available Spare Threshold"},
    {members::percentageUsed, &NvmeLog::percentageUsed, "05", "Percentage Used"},
    {members::dataUnitsRead, &NvmeLog::dataUnitsRead, "06", "Data Read"},
    {members::dataUnitsWritten, &NvmeLog::dataUnitsWritten, "07", "Data Written"},
    {members::hostReadCommands, &NvmeLog::hostReadCommands, nullptr, nullptr},
    {members::hostWriteCommands, &NvmeLog::hostWriteCommands, nullptr, nullptr},
    {members::controllerBusyMinutes, &NvmeLog::controllerBusyMinutes, nullptr, nullptr},
    {members::powerCycles, &NvmeLog::powerCycles, "0B", "Power Cycles"},
    {members::powerOnHours, &NvmeLog::powerOnHours, "0C", "Power-On Hours"},
    {members::unsafeShutdowns, &NvmeLog::unsafeShutdowns, "0D", "Unsafe Shutdowns"},
    {members::mediaErrors, &NvmeLog::mediaErrors, "0E", "Media and Data Integrity Errors"},
    {members::errorLogEntries, &NvmeLog::errorLogEntries, "0F", "Error Log Entries"},
    {members::warningTemperatureMinutes, &NvmeLog::warningTemperatureMinutes, nullptr, nullptr},
    {members::criticalTemperatureMinutes, &NvmeLog::criticalTemperatureMinutes, nullptr, nullptr},
};

// The field's figure; null where the reader did not read it.
Json figure(const NvmeLog& log, const Field& field) {
    return std::visit(
        [&](auto member) -> Json {
            const auto& value = log.*member;
            // The plain byte has no absent state: a warning of 0 is a real figure and must come
            // out as 0, not null.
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
        entry[members::disk] = disk;
        entry[members::key] = f.key;
        entry[members::name] = f.name;
        entry[members::number] = f.number;
        // Copied, because the value member below may still take raw by move.
        entry[members::raw] = raw;
        // The figure in its unit: the data units as bytes.
        const auto* units = std::get_if<std::optional<NvmeCounter> NvmeLog::*>(&f.field);
        // Other counters share this type, so the two data unit fields are told apart by comparing
        // member pointers. The optional holds a value here, since a null raw has already skipped
        // the field.
        if (units && (*units == &NvmeLog::dataUnitsRead || *units == &NvmeLog::dataUnitsWritten))
            entry[members::value] = dataBytes(*(log.**units));
        else
            entry[members::value] = std::move(raw);
        if (std::holds_alternative<std::uint8_t NvmeLog::*>(f.field))
            entry[members::text] = warningText(log.criticalWarning);
        entries.push_back(std::move(entry));
    }
}

Json sensorEntry(const Json& disk, const HwmonSensor& s) {
    Json entry = Json::object();
    entry[members::disk] = disk;
    entry[members::id] = "temp" + std::to_string(s.number);
    entry[members::name] = s.name;
    // The sensor's number as hwmon and `sensors` give it, beside the attributes' numbers.
    entry[members::number] = "temp" + std::to_string(s.number);
    entry[members::monitor] = s.monitor;
    entry[members::raw] = s.raw;
    entry[members::celsius] = s.celsius;
    entry[members::value] = s.celsius;
    // Position i has the same meaning in both arrays: a value in limits[3] is written under
    // members::critical.
    for (std::size_t i = 0; i < s.limits.size(); ++i)
        if (s.limits[i]) entry[HWMON_LIMITS[i].key] = *s.limits[i];
    // Tests whether the alarm was read, not its value, so an alarm that is off is written as
    // false.
    if (s.alarm) entry[members::alarm] = *s.alarm;
    return entry;
}

// The id is the same for every controller, so where a disk has several, the controller member
// tells their entries apart. The state is text in both raw and value.
Json controllerEntry(const Json& disk, const ControllerState& c) {
    Json entry = Json::object();
    entry[members::disk] = disk;
    entry[members::id] = "state";
    entry[members::name] = "Controller state";
    entry[members::controller] = c.controller;
    entry[members::raw] = c.state;
    entry[members::value] = c.state;
    return entry;
}

Json ataEntry(const Json& disk, const AtaAttributeFacts& a) {
    Json entry = Json::object();
    entry[members::disk] = disk;
    entry[members::id] = a.id;
    entry[members::name] = a.name;
    if (a.current) entry[members::current] = *a.current;
    if (a.worst) entry[members::worst] = *a.worst;
    if (a.threshold) entry[members::threshold] = *a.threshold;
    // raw wins over rawBelowZero; with neither, the entry has no raw member.
    if (a.raw)
        entry[members::raw] = *a.raw;
    else if (a.rawBelowZero)
        entry[members::raw] = *a.rawBelowZero;
    // Gets a.raw even when it is empty; a figure below zero is not passed on.
    addAtaFigures(entry, a.id, a.raw);
    return entry;
}

// Carries the same key as the NVMe log's power-on hours but no number or value. Nothing here
// merges the two: if both are set, both are listed.
Json powerOnEntry(const Json& disk, std::uint64_t hours) {
    Json entry = Json::object();
    entry[members::disk] = disk;
    entry[members::key] = members::powerOnHours;
    entry[members::name] = "Power-On Hours";
    entry[members::raw] = hours;
    return entry;
}

// Presents the driver's reading under ATA attribute number 194, with whole degrees Celsius as both
// raw and value. It does not look for an existing 194 among the ATA entries, so the caller decides
// when to set it.
Json temperatureEntry(const Json& disk, int celsius) {
    Json entry = Json::object();
    entry[members::disk] = disk;
    entry[members::id] = 194;
    entry[members::name] = "Temperature";
    entry[members::raw] = celsius;
    entry[members::number] = ataAttributeNumber(194);
    entry[members::value] = celsius;
    return entry;
}

} // namespace

Json healthEntries(const Json& disk, const DiskHealth& health,
                   const std::vector<AtaAttributeFacts>& ata) {
    // Starts as an array, so a disk with no records gives an empty list, not null.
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
    j[members::disk] = disk;
    for (const LogField& f : LOG_FIELDS) {
        Json value = figure(log, f.field);
        if (value.is_null()) continue;
        j[f.key] = std::move(value);
        // Written inside the loop so that the bits directly follow their byte. Clear bits are
        // written as false, so every row of the table has its member.
        if (std::holds_alternative<std::uint8_t NvmeLog::*>(f.field))
            for (const NvmeWarningBit& w : NVME_WARNING_BITS)
                j[w.key] = (log.criticalWarning & (1u << w.bit)) != 0;
    }
    // Array positions count from 0 and member names from 1: temperatureSensors[0] becomes sensor
    // 1. A sensor without a reading is left out and the others keep their numbers.
    for (std::size_t i = 0; i < log.temperatureSensors.size(); ++i)
        if (const auto& t = log.temperatureSensors[i])
            j[members::temperatureSensor(static_cast<int>(i) + 1)] = *t;
    return j;
}

} // namespace kyr
