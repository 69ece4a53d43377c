#include "decode/NvmeHealth.h"

#include "decode/DeviceRecords.h"
#include "decode/RecordRead.h"
#include "support/CheckedNumber.h"
#include "verdict/Attributes.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace kyr {

namespace {

using namespace records;

constexpr std::size_t LOG_OFFSET = sizeof(StorageProtocolSpecificData);

// A 16-byte counter: a whole number while it fits 64 bits, beyond that a close double.
Json counter(const std::uint8_t (&field)[16]) {
    const std::uint64_t low = littleEndian(field, 8), high = littleEndian(field + 8, 8);
    if (high == 0) return low;
    return static_cast<double>(high) * 18446744073709551616.0 + static_cast<double>(low);
}

std::string warningText(std::uint8_t bits) {
    std::string text;
    for (const NvmeWarningBit& w : NVME_WARNING_BITS)
        if (bits & (1u << w.bit)) text += (text.empty() ? "" : ", ") + std::string(w.text);
    return text.empty() ? "none" : text;
}

// Kelvin to degrees Celsius; 0 means the sensor is not reported.
std::optional<int> celsius(const std::uint8_t (&kelvin)[2]) {
    const auto k = static_cast<int>(littleEndian(kelvin, 2));
    if (k == 0) return std::nullopt;
    // A 16-bit kelvin figure: its degrees always fit.
    return static_cast<int>(*celsiusOfKelvin(k));
}

// Data units as bytes: whole where they fit in 64 bits.
Json dataBytes(const Json& units) {
    constexpr auto unit = static_cast<std::uint64_t>(NVME_DATA_UNIT_BYTES);
    if (units.is_number_unsigned() && units.get<std::uint64_t>() <= UINT64_MAX / unit)
        return units.get<std::uint64_t>() * unit;
    return units.is_number() ? Json(units.get<double>() * NVME_DATA_UNIT_BYTES) : units;
}

// The log's fields that a user reads, in the order the Health section lists them, each with
// its number as disk tools list the log (01 to 0F, in the order of the log's fields), two hex
// digits as the ATA attributes have.
struct Attribute {
    const char* key;
    const char* number;
    const char* name;
};

constexpr Attribute ATTRIBUTES[] = {
    {members::criticalWarning, "01", "Critical Warning"},
    {members::temperature, "02", "Temperature"},
    {members::availableSpare, "03", "Available Spare"},
    {members::availableSpareThreshold, "04", "Available Spare Threshold"},
    {members::percentageUsed, "05", "Percentage Used"},
    {members::dataUnitsRead, "06", "Data Read"},
    {members::dataUnitsWritten, "07", "Data Written"},
    {members::powerCycles, "0B", "Power Cycles"},
    {members::powerOnHours, "0C", "Power-On Hours"},
    {members::unsafeShutdowns, "0D", "Unsafe Shutdowns"},
    {members::mediaErrors, "0E", "Media and Data Integrity Errors"},
    {members::errorLogEntries, "0F", "Error Log Entries"},
};

Json logFields(const NvmeHealthLog& log) {
    Json j = Json::object();
    j[members::criticalWarning] = log.criticalWarning;
    if (const auto t = celsius(log.compositeTemperature)) j[members::temperature] = *t;
    j[members::availableSpare] = log.availableSpare;
    j[members::availableSpareThreshold] = log.availableSpareThreshold;
    j[members::percentageUsed] = log.percentageUsed;
    j[members::dataUnitsRead] = counter(log.dataUnitsRead);
    j[members::dataUnitsWritten] = counter(log.dataUnitsWritten);
    j[members::hostReadCommands] = counter(log.hostReadCommands);
    j[members::hostWriteCommands] = counter(log.hostWriteCommands);
    j[members::controllerBusyMinutes] = counter(log.controllerBusyTime);
    j[members::powerCycles] = counter(log.powerCycles);
    j[members::powerOnHours] = counter(log.powerOnHours);
    j[members::unsafeShutdowns] = counter(log.unsafeShutdowns);
    j[members::mediaErrors] = counter(log.mediaErrors);
    j[members::errorLogEntries] = counter(log.errorLogEntries);
    j[members::warningTemperatureMinutes] = littleEndian(log.warningTemperatureTime, 4);
    j[members::criticalTemperatureMinutes] = littleEndian(log.criticalTemperatureTime, 4);
    for (int i = 0; i < 8; ++i)
        if (const auto t = celsius(log.temperatureSensor[i]))
            j[members::temperatureSensor(i + 1)] = *t;
    return j;
}

} // namespace

namespace {

std::string logRequest(std::uint32_t log, std::uint32_t length) {
    StoragePropertyQuery query{};
    query.propertyId = StorageDeviceProtocolSpecificProperty;
    query.queryType = PropertyStandardQuery;
    StorageProtocolSpecificData protocol{};
    protocol.protocolType = ProtocolTypeNvme;
    protocol.dataType = NvmeDataTypeLogPage;
    protocol.protocolDataRequestValue = log;
    protocol.protocolDataOffset = LOG_OFFSET;
    protocol.protocolDataLength = length;
    std::string request(sizeof query + sizeof protocol + length, '\0');
    std::memcpy(request.data(), &query, sizeof query);
    std::memcpy(request.data() + sizeof query, &protocol, sizeof protocol);
    return request;
}

// The log page in the answer's envelope, at least length bytes of it; none where the envelope
// does not hold that much.
std::optional<std::string_view> logPage(std::string_view answer, std::size_t length) {
    const auto envelope = readRecord<StorageProtocolDataDescriptor>(answer);
    if (!envelope || envelope->version != sizeof(StorageProtocolDataDescriptor) ||
        envelope->size != sizeof(StorageProtocolDataDescriptor))
        return std::nullopt;
    const StorageProtocolSpecificData& data = envelope->protocolSpecificData;
    if (data.protocolDataOffset < LOG_OFFSET || data.protocolDataLength < length)
        return std::nullopt;
    // Counted in 64 bits: an offset near 4 GiB must not wrap round in a 32-bit build.
    const std::uint64_t at =
        std::uint64_t{offsetof(StorageProtocolDataDescriptor, protocolSpecificData)} +
        data.protocolDataOffset;
    if (at > answer.size() || answer.size() - at < length) return std::nullopt;
    return answer.substr(static_cast<std::size_t>(at), length);
}

// A self-test result's low four bits.
constexpr struct {
    unsigned code;
    SelfTestFacts::Result result;
    const char* what;
} SELF_TEST_RESULTS[] = {
    {0, SelfTestFacts::Result::Passed, "passed"},
    {1, SelfTestFacts::Result::Aborted, "aborted by the host"},
    {2, SelfTestFacts::Result::Aborted, "aborted by a controller reset"},
    {3, SelfTestFacts::Result::Aborted, "aborted: namespace removed"},
    {4, SelfTestFacts::Result::Aborted, "aborted by a format"},
    {5, SelfTestFacts::Result::Failed, "fatal error"},
    {6, SelfTestFacts::Result::Failed, "a segment failed"},
    {7, SelfTestFacts::Result::Failed, "a segment failed"},
    {8, SelfTestFacts::Result::Aborted, "aborted"},
    {9, SelfTestFacts::Result::Aborted, "aborted by a sanitize"},
};

} // namespace

std::string nvmeHealthLogRequest() {
    return logRequest(NvmeLogPageHealthInfo, sizeof(NvmeHealthLog));
}

std::string nvmeSelfTestLogRequest() {
    return logRequest(NvmeLogPageDeviceSelfTest, NVME_SELF_TEST_LOG_BYTES);
}

std::optional<SelfTestFacts> decodeNvmeSelfTestLog(std::string_view answer) {
    const auto page = logPage(answer, NVME_SELF_TEST_LOG_BYTES);
    if (!page) return std::nullopt;
    const unsigned code = static_cast<unsigned char>((*page)[NVME_SELF_TEST_FIRST_RESULT]) & 0x0F;
    for (const auto& r : SELF_TEST_RESULTS)
        if (r.code == code) return SelfTestFacts{r.result, r.what};
    return std::nullopt; // 0Fh: no test has run
}

std::optional<NvmeHealth> decodeNvmeHealth(std::string_view answer) {
    const auto page = logPage(answer, sizeof(NvmeHealthLog));
    if (!page) return std::nullopt;
    return decodeNvmeLogPage(*page);
}

std::optional<NvmeHealth> decodeNvmeLogPage(std::string_view page) {
    const auto log = readRecord<NvmeHealthLog>(page);
    if (!log) return std::nullopt;
    return nvmeHealthFromLog(logFields(*log));
}

NvmeHealth nvmeHealthFromLog(Json log) {
    NvmeHealth health;
    std::uint8_t bits = 0;
    if (const auto it = log.find(members::criticalWarning);
        it != log.end() && it->is_number_unsigned()) {
        bits = it->get<std::uint8_t>();
        // The bits as members, right after the byte that holds them.
        Json laidOut = Json::object();
        for (auto& [key, value] : log.items()) {
            laidOut[key] = std::move(value);
            if (key == members::criticalWarning)
                for (const NvmeWarningBit& w : NVME_WARNING_BITS)
                    laidOut[w.key] = (bits & (1u << w.bit)) != 0;
        }
        log = std::move(laidOut);
    }
    // A field the type does not hold (a daemon's figure past the log's own width) is none.
    const auto whole = [&](const char* key, auto type) -> std::optional<decltype(type)> {
        const auto it = log.find(key);
        if (it == log.end()) return std::nullopt;
        if (it->is_number_unsigned())
            return talvix::support::checkedInteger<decltype(type)>(it->get<std::uint64_t>());
        if (it->is_number_integer())
            return talvix::support::checkedInteger<decltype(type)>(it->get<std::int64_t>());
        // A 16-byte counter past 64 bits: as many as the type holds.
        if (it->is_number_float() && it->get<double>() >= 18446744073709551616.0)
            return std::numeric_limits<decltype(type)>::max();
        return std::nullopt;
    };
    const auto number = [&](const char* key) { return whole(key, int{}); };
    health.facts.criticalWarning = bits;
    health.facts.availableSpare = number(members::availableSpare);
    health.facts.availableSpareThreshold = number(members::availableSpareThreshold);
    health.facts.percentageUsed = number(members::percentageUsed);
    health.facts.mediaErrors = whole(members::mediaErrors, std::uint64_t{});
    health.temperature = number(members::temperature);
    health.failurePredicted = nvmeWarningPredictsFailure(bits);
    for (const Attribute& a : ATTRIBUTES) {
        if (!log.contains(a.key)) continue;
        Json entry = Json::object();
        entry[members::key] = a.key;
        entry[members::name] = a.name;
        entry[members::number] = a.number;
        entry[members::raw] = log[a.key];
        // The figure in its unit: the data units as bytes.
        const bool data = std::strncmp(a.key, "dataUnits", 9) == 0;
        entry[members::value] = data ? dataBytes(log[a.key]) : log[a.key];
        if (std::strcmp(a.key, members::criticalWarning) == 0)
            entry[members::text] = warningText(bits);
        health.attributes.push_back(std::move(entry));
    }
    health.log = std::move(log);
    return health;
}

} // namespace kyr
