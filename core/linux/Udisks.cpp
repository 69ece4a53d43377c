#include "linux/Udisks.h"
#include "run/JsonMembers.h"

#include "decode/AtaSmart.h"
#include "decode/NvmeHealth.h"
#include "history/History.h"
#include "linux/DBus.h"
#include "run/Deadline.h"
#include "run/SpanWords.h"
#include "support/CheckedNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <unordered_map>

namespace kyr {

namespace {

constexpr const char* SERVICE = "org.freedesktop.UDisks2";
constexpr const char* BLOCK = "org.freedesktop.UDisks2.Block";
constexpr const char* PARTITION = "org.freedesktop.UDisks2.Partition";
constexpr const char* ATA = "org.freedesktop.UDisks2.Drive.Ata";
constexpr const char* NVME = "org.freedesktop.UDisks2.NVMe.Controller";
constexpr const char* DRIVE = "org.freedesktop.UDisks2.Drive";

// A reply's first value; null where the reply has none. A daemon of another version (or
// something else that owns its name) may answer with fewer values than its methods give.
const Json& firstValue(const std::optional<Json>& reply) {
    static const Json none;
    return reply && reply->is_array() && !reply->empty() ? (*reply)[0] : none;
}

// Kelvin to whole degrees Celsius, as the drives count; 0 means no reading, and a figure no
// whole degree holds (NaN, an infinity, 1e300) none either.
std::optional<long long> celsius(std::optional<double> kelvin) {
    if (!kelvin || !(*kelvin > 0)) return std::nullopt;
    return celsiusOfKelvin(*kelvin);
}

// udisks2 gives an attribute's raw value as a "pretty" value in a unit of its own. The raw
// value is given in the unit that the drive itself counts in, as the Windows core gives it:
// degrees for temperatures, hours for the hour counters, otherwise the count as it is.
enum PrettyUnit { Unknown = 0, Dimensionless = 1, Milliseconds = 2, Sectors = 3, Millikelvin = 4 };

long long rawValue(int id, long long pretty, int unit) {
    if (unit == Millikelvin)
        return *celsiusOfKelvin(static_cast<double>(pretty) / 1000.0); // fits: pretty is 64 bits
    // Power-On Hours and Head Flying Hours; the others in milliseconds count them (Spin-Up Time).
    if (unit == Milliseconds && (id == 9 || id == 240)) return pretty / 3600000;
    return pretty;
}

using Client = DBusClient;
using Deadline = std::chrono::steady_clock::time_point;

template <class T> std::optional<T> field(const Json& row, std::size_t i) {
    if (i >= row.size()) return std::nullopt;
    return numberAs<T>(row[i]);
}

// One row of SmartGetAttributes' answer; none where the row is not one a daemon of the
// documented interface would send.
std::optional<std::pair<Json, AtaAttributeFacts>> ataAttribute(const Json& row) {
    const auto id = field<int>(row, 0);
    if (!row.is_array() || row.size() < 8 || !id || *id < 1 || *id > 255) return std::nullopt;
    const auto flags = field<int>(row, 2);
    const auto pretty = field<long long>(row, 6);
    const auto unit = field<int>(row, 7);
    if (!flags || !pretty || !unit) return std::nullopt;
    AtaAttributeFacts fact;
    fact.id = *id;
    if (row[1].is_string()) fact.sourceName = row[1].get<std::string>();
    // Ours where we know the attribute, the daemon's own otherwise.
    fact.name = ataAttributeName(*id);
    if (fact.name == "Attribute " + std::to_string(*id) && !fact.sourceName.empty())
        fact.name = fact.sourceName;
    fact.preFailure = (*flags & 1) != 0;
    Json a = Json::object();
    a[members::id] = *id;
    a[members::name] = fact.name;
    const char* const normalized[] = {members::current, members::worst, members::threshold};
    std::optional<int>* const facts[] = {&fact.current, &fact.worst, &fact.threshold};
    for (int k = 0; k < 3; ++k) {
        const auto value = field<int>(row, 3 + k);
        if (!value) return std::nullopt;
        if (*value < 0) continue; // -1: unknown
        a[normalized[k]] = *value;
        *facts[k] = *value;
    }
    // A pretty value of unknown unit means nothing, as the daemon's documentation says.
    if (*unit != Unknown) {
        const long long raw = rawValue(*id, *pretty, *unit);
        a[members::raw] = raw;
        if (raw >= 0) fact.raw = static_cast<std::uint64_t>(raw);
    }
    addAtaFigures(a, *id, fact.raw);
    return std::make_pair(std::move(a), std::move(fact));
}

// SmartGetAttributes' answer: a(ysqiiixia{sv}), the attribute's id, name, flags, value, worst,
// threshold (each -1 where unknown), pretty value, its unit and room for more. A row of another
// shape costs that row, and the reasons say so.
void addAtaAttributes(const Json& table, UdisksDrive& drive) {
    if (!table.is_array()) return;
    int unreadable = 0;
    for (const Json& row : table) {
        auto attribute = ataAttribute(row);
        if (!attribute) {
            ++unreadable;
            continue;
        }
        auto& [a, fact] = *attribute;
        nameByMaker(drive.facts.model, a, fact);
        fact.state = ataAttributeState(fact);
        if (ataPredictsFailure(fact)) drive.failing = true;
        drive.facts.ata.push_back(std::move(fact));
        drive.health.push_back(std::move(a));
    }
    if (unreadable > 0)
        drive.facts.unreadable.push_back("udisks2 gave " + std::to_string(unreadable) +
                                         " attribute row" + (unreadable == 1 ? "" : "s") +
                                         " that could not be read: left out");
}

// How long ago udisks2 read the drive: "read just now", "read 4 min ago", "read 3 h ago"; none
// for a time no clock reaches.
std::string readingAge(unsigned long long updated) {
    const auto then = talvix::support::checkedInteger<long long>(updated);
    if (!then) return {};
    // The core's own clock, which a test may set.
    const long long age = historyNow() - *then;
    return "read " + agoWords(age);
}

// udisks2's SmartSelftestStatus words, for ATA drives and NVMe controllers alike.
constexpr struct {
    const char* word;
    SelfTestFacts::Result result;
    const char* what;
} SELF_TEST_WORDS[] = {
    {"success", SelfTestFacts::Result::Passed, "passed"},
    {"aborted", SelfTestFacts::Result::Aborted, "aborted"},
    {"interrupted", SelfTestFacts::Result::Aborted, "interrupted"},
    {"ctrl_reset", SelfTestFacts::Result::Aborted, "aborted by a controller reset"},
    {"ns_removed", SelfTestFacts::Result::Aborted, "aborted: namespace removed"},
    {"aborted_format", SelfTestFacts::Result::Aborted, "aborted by a format"},
    {"aborted_unknown", SelfTestFacts::Result::Aborted, "aborted"},
    {"aborted_sanitize", SelfTestFacts::Result::Aborted, "aborted by a sanitize"},
    {"fatal", SelfTestFacts::Result::Failed, "fatal error"},
    {"fatal_error", SelfTestFacts::Result::Failed, "fatal error"},
    {"error_unknown", SelfTestFacts::Result::Failed, "unknown failure"},
    {"error_electrical", SelfTestFacts::Result::Failed, "electrical failure"},
    {"error_servo", SelfTestFacts::Result::Failed, "servo failure"},
    {"error_read", SelfTestFacts::Result::Failed, "read failure"},
    {"error_handling", SelfTestFacts::Result::Failed, "handling damage"},
    {"unknown_seg_fail", SelfTestFacts::Result::Failed, "a segment failed"},
    {"known_seg_fail", SelfTestFacts::Result::Failed, "a segment failed"},
    {"inprogress", SelfTestFacts::Result::Running, "in progress"},
};

std::optional<SelfTestFacts> selfTest(const Json& properties) {
    const std::string word = text(properties, "SmartSelftestStatus");
    for (const auto& w : SELF_TEST_WORDS)
        if (word == w.word) return SelfTestFacts{w.result, w.what};
    return std::nullopt;
}

UdisksDrive ataDrive(Client& client, const std::string& path, const Json& ata, Deadline deadline,
                     UdisksDrive drive) {
    if (!flag(ata, "SmartSupported")) {
        drive.facts.noHealthData = "the drive has no SMART";
        return drive;
    }
    if (!flag(ata, "SmartEnabled")) {
        drive.facts.noHealthData = "SMART is switched off on the drive";
        return drive;
    }
    // The daemon has just started, or cannot read the drive.
    if (numberAs<unsigned long long>(ata, "SmartUpdated").value_or(0) == 0) {
        drive.facts.noHealthData = "udisks2 has not read the drive's SMART data yet";
        return drive;
    }
    drive.readAt = readingAge(*numberAs<unsigned long long>(ata, "SmartUpdated"));
    drive.failurePredicted = flag(ata, "SmartFailing");
    drive.failing = drive.failurePredicted;
    drive.facts.smartFailing = drive.failurePredicted;
    drive.facts.selfTest = selfTest(ata);
    if (const auto bad = numberAs<long long>(ata, "SmartNumBadSectors"); bad && *bad >= 0)
        drive.facts.badSectors = static_cast<std::uint64_t>(*bad);
    if (const auto t = celsius(numberAs<double>(ata, "SmartTemperature"))) {
        TemperatureFacts temperature;
        temperature.name = "Temperature";
        temperature.celsius = static_cast<double>(*t);
        drive.facts.temperatures.push_back(std::move(temperature));
    }
    addAtaAttributes(
        firstValue(client.call({SERVICE, path, ATA, "SmartGetAttributes"}, true, deadline)), drive);
    // Power-on time where the drive has no attribute 9 for it.
    const bool hours = std::any_of(drive.facts.ata.begin(), drive.facts.ata.end(),
                                   [](const AtaAttributeFacts& a) { return a.id == 9; });
    if (const auto seconds = numberAs<unsigned long long>(ata, "SmartPowerOnSeconds");
        seconds && *seconds > 0 && !hours) {
        Json entry = Json::object();
        entry[members::key] = members::powerOnHours;
        entry[members::name] = "Power-On Hours";
        entry[members::raw] = *seconds / 3600;
        drive.health.push_back(std::move(entry));
    }
    return drive;
}

// SmartCriticalWarning's words, by the bit of the health log's critical warning they stand for.
constexpr const char* WARNING_WORDS[] = {"spare",    "temperature",  "degraded",
                                         "readonly", "volatile_mem", "pmr_readonly"};

// The health log by field, from the controller's properties and SmartGetAttributes' a{sv}.
Json nvmeLog(const Json& controller, const Json& attributes) {
    Json log = Json::object();
    unsigned bits = 0;
    const Json& words = member(controller, "SmartCriticalWarning");
    if (words.is_array())
        for (const Json& word : words)
            for (unsigned bit = 0; bit < std::size(WARNING_WORDS); ++bit)
                if (word.is_string() && word.get<std::string>() == WARNING_WORDS[bit])
                    bits |= 1u << bit;
    log[members::criticalWarning] = bits;
    if (const auto t = celsius(numberAs<double>(controller, "SmartTemperature")))
        log[members::temperature] = *t;
    // In whole numbers: a count of all 64 bits stays as the drive gave it.
    const auto put = [&](const char* key, const char* from, double divisor = 1) {
        if (const auto value = numberAs<unsigned long long>(attributes, from))
            log[key] = *value / static_cast<unsigned long long>(divisor);
    };
    put(members::availableSpare, "avail_spare");
    put(members::availableSpareThreshold, "spare_thresh");
    put(members::percentageUsed, "percent_used");
    // udisks2 counts bytes; the log counts units of 1000 sectors of 512 bytes.
    put(members::dataUnitsRead, "total_data_read", NVME_DATA_UNIT_BYTES);
    put(members::dataUnitsWritten, "total_data_written", NVME_DATA_UNIT_BYTES);
    put(members::controllerBusyMinutes, "ctrl_busy_time");
    put(members::powerCycles, "power_cycles");
    if (const auto hours = numberAs<unsigned long long>(controller, "SmartPowerOnHours"))
        log[members::powerOnHours] = *hours;
    put(members::unsafeShutdowns, "unsafe_shutdowns");
    put(members::mediaErrors, "media_errors");
    put(members::errorLogEntries, "num_err_log_entries");
    put(members::warningTemperatureMinutes, "warning_temp_time");
    put(members::criticalTemperatureMinutes, "critical_temp_time");
    const Json& sensors = member(attributes, "temp_sensors");
    if (sensors.is_array())
        for (size_t i = 0; i < sensors.size() && i < 8; ++i)
            if (const auto t = celsius(numberAs<double>(sensors[i])))
                log[members::temperatureSensor(i + 1)] = *t;
    return log;
}

UdisksDrive nvmeDrive(Client& client, const std::string& path, const Json& controller,
                      Deadline deadline, UdisksDrive drive) {
    drive.facts.controllerState = text(controller, "State");
    if (numberAs<unsigned long long>(controller, "SmartUpdated").value_or(0) == 0) {
        drive.facts.noHealthData = "udisks2 has not read the drive's health log yet";
        return drive;
    }
    drive.readAt = readingAge(*numberAs<unsigned long long>(controller, "SmartUpdated"));
    drive.facts.selfTest = selfTest(controller);
    const auto reply = client.call({SERVICE, path, NVME, "SmartGetAttributes"}, true, deadline);
    const Json& attributes = firstValue(reply);
    const Json log = nvmeLog(controller, attributes);
    NvmeHealth health = nvmeHealthFromLog(log);
    drive.facts.nvme = health.facts;
    if (health.temperature) {
        TemperatureFacts temperature;
        temperature.name = "Composite";
        temperature.celsius = *health.temperature;
        // The controller's own limits for its composite temperature.
        if (const auto t = celsius(numberAs<double>(attributes, "wctemp")))
            temperature.warning = static_cast<double>(*t);
        if (const auto t = celsius(numberAs<double>(attributes, "cctemp")))
            temperature.critical = static_cast<double>(*t);
        drive.facts.temperatures.push_back(std::move(temperature));
    }
    drive.health = std::move(health.attributes);
    drive.nvme = std::move(health.log);
    drive.failurePredicted = health.failurePredicted;
    drive.failing = health.failurePredicted;
    return drive;
}

// The same drive's entries under one disk's name, which each entry carries first.
UdisksDrive namedFor(const UdisksDrive& drive, const std::string& name) {
    UdisksDrive named = drive;
    const auto withDisk = [&](const Json& j) {
        Json entry = Json::object();
        entry[members::disk] = name;
        entry.update(j);
        return entry;
    };
    for (auto& entry : named.health)
        entry = withDisk(entry);
    if (!named.nvme.is_null()) named.nvme = withDisk(named.nvme);
    return named;
}

std::optional<UdisksDrives> askUdisks(const std::string& address, Deadline deadline) {
    const auto client = DBusClient::connect(address);
    if (!client) return std::nullopt;
    const auto reply = client->call({SERVICE, "/org/freedesktop/UDisks2",
                                     "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"},
                                    false, deadline);
    const Json& objects = firstValue(reply);
    if (!objects.is_object()) return std::nullopt;
    UdisksDrives drives;
    // Each whole disk's block device names its drive; a partition names its disk's drive too.
    std::map<std::string, std::vector<std::string>> namesByDrive;
    // By path, for the drives: an object's own lookup is linear in its members.
    std::unordered_map<std::string, const Json*> byPath;
    for (const auto& [path, interfaces] : objects.items()) {
        byPath.emplace(path, &interfaces);
        const Json& block = member(interfaces, BLOCK);
        if (!block.is_object() || interfaces.contains(PARTITION)) continue;
        const std::string drive = text(block, "Drive");
        const std::string device = text(block, "Device");
        if (drive.empty() || drive == "/" || device.compare(0, 5, "/dev/") != 0) continue;
        namesByDrive[drive].push_back(device.substr(5));
    }
    for (const auto& [path, names] : namesByDrive) {
        const auto found = byPath.find(path);
        if (found == byPath.end()) continue;
        const Json& interfaces = *found->second;
        UdisksDrive drive;
        drive.model = text(member(interfaces, DRIVE), "Model");
        drive.facts.model = drive.model;
        // What the daemon says of one drive costs only that drive, however odd it is.
        try {
            if (const Json& ata = member(interfaces, ATA); ata.is_object())
                drive = ataDrive(*client, path, ata, deadline, std::move(drive));
            else if (const Json& nvme = member(interfaces, NVME); nvme.is_object())
                drive = nvmeDrive(*client, path, nvme, deadline, std::move(drive));
            else
                // An NVMe drive's health log came with udisks2 2.10.
                drive.facts.noHealthData = names[0].compare(0, 4, "nvme") == 0
                                               ? UDISKS_WITHOUT_NVME
                                               : "udisks2 has no health data for the drive";
        } catch (const std::exception&) {
            UdisksDrive unread;
            unread.model = drive.model;
            unread.facts.model = drive.model;
            unread.facts.noHealthData = "udisks2's answer for the drive could not be read";
            drive = std::move(unread);
        }
        for (const auto& name : names)
            drives[name] = namedFor(drive, name);
    }
    return drives;
}

} // namespace

const char* const UDISKS_WITHOUT_NVME = "udisks2 before 2.10 reads no NVMe health log";

std::optional<UdisksDrives> readUdisks(const std::string& address, Deadline deadline) {
    // Written by the query's thread before it ends, and read only when it has ended in time.
    auto drives = std::make_shared<std::optional<UdisksDrives>>();
    const auto answered = runWithDeadline({[drives, address, deadline] {
                                              *drives = askUdisks(address, deadline);
                                              return Json(true);
                                          }},
                                          deadline);
    if (!answered[0].value) return std::nullopt;
    return std::move(*drives);
}

} // namespace kyr
