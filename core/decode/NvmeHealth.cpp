#include "decode/NvmeHealth.h"

#include "decode/DeviceRecords.h"
#include "decode/RecordRead.h"
#include "support/CheckedNumber.h"
#include "verdict/Attributes.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace kyr {

namespace {

using namespace records;

constexpr std::size_t LOG_OFFSET = sizeof(StorageProtocolSpecificData);

// A 16-byte counter's two halves.
NvmeCounter counter(const std::uint8_t (&field)[16]) {
    return {littleEndian(field, 8), littleEndian(field + 8, 8)};
}

// Kelvin to degrees Celsius; 0 means the sensor is not reported.
std::optional<long long> celsius(const std::uint8_t (&kelvin)[2]) {
    const auto k = static_cast<int>(littleEndian(kelvin, 2));
    if (k == 0) return std::nullopt;
    // A 16-bit kelvin figure: its degrees always fit.
    return *celsiusOfKelvin(k);
}

NvmeLog logFields(const NvmeHealthLog& log) {
    NvmeLog j;
    j.criticalWarning = log.criticalWarning;
    j.temperature = celsius(log.compositeTemperature);
    j.availableSpare = log.availableSpare;
    j.availableSpareThreshold = log.availableSpareThreshold;
    j.percentageUsed = log.percentageUsed;
    j.dataUnitsRead = counter(log.dataUnitsRead);
    j.dataUnitsWritten = counter(log.dataUnitsWritten);
    j.hostReadCommands = counter(log.hostReadCommands);
    j.hostWriteCommands = counter(log.hostWriteCommands);
    j.controllerBusyMinutes = counter(log.controllerBusyTime);
    j.powerCycles = counter(log.powerCycles);
    j.powerOnHours = counter(log.powerOnHours);
    j.unsafeShutdowns = counter(log.unsafeShutdowns);
    j.mediaErrors = counter(log.mediaErrors);
    j.errorLogEntries = counter(log.errorLogEntries);
    j.warningTemperatureMinutes = littleEndian(log.warningTemperatureTime, 4);
    j.criticalTemperatureMinutes = littleEndian(log.criticalTemperatureTime, 4);
    for (std::size_t i = 0; i < j.temperatureSensors.size(); ++i)
        j.temperatureSensors[i] = celsius(log.temperatureSensor[i]);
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
    return nvmeHealthOf(logFields(*log));
}

NvmeHealth nvmeHealthOf(NvmeLog log) {
    using talvix::support::checkedInteger;
    NvmeHealth health;
    const auto percent = [](const std::optional<std::uint64_t>& figure) {
        return figure ? checkedInteger<int>(*figure) : std::nullopt;
    };
    const std::uint8_t bits = log.criticalWarning;
    health.facts.criticalWarning = bits;
    health.facts.availableSpare = percent(log.availableSpare);
    health.facts.availableSpareThreshold = percent(log.availableSpareThreshold);
    health.facts.percentageUsed = percent(log.percentageUsed);
    // A count past 64 bits: as many as the type holds.
    if (log.mediaErrors)
        health.facts.mediaErrors = log.mediaErrors->high == 0
                                       ? log.mediaErrors->low
                                       : std::numeric_limits<std::uint64_t>::max();
    if (log.temperature) health.temperature = checkedInteger<int>(*log.temperature);
    health.failurePredicted = nvmeWarningPredictsFailure(bits);
    health.log = std::move(log);
    return health;
}

} // namespace kyr
