#include "decode/DeviceDisk.h"

#include "decode/AtaSmart.h"
#include "decode/DeviceRecords.h"
#include "decode/HealthEntries.h"
#include "decode/NvmeHealth.h"
#include "decode/RecordRead.h"
#include "history/History.h"
#include "verdict/Verdict.h"

#include "support/Ansi.h"
#include "support/Trim.h"

#include <utility>

namespace kyr {

namespace {

using namespace records;

constexpr std::pair<std::uint32_t, const char*> BUS_NAMES[] = {
    {BusTypeScsi, "SCSI"},
    {BusTypeAtapi, "ATAPI"},
    {BusTypeAta, "ATA"},
    {BusType1394, "1394"},
    {BusTypeSsa, "SSA"},
    {BusTypeFibre, "Fibre"},
    {BusTypeUsb, "USB"},
    {BusTypeRaid, "RAID"},
    {BusTypeIscsi, "iSCSI"},
    {BusTypeSas, "SAS"},
    {BusTypeSata, "SATA"},
    {BusTypeSd, "SD"},
    {BusTypeMmc, "MMC"},
    {BusTypeVirtual, "Virtual"},
    {BusTypeFileBackedVirtual, "FileBackedVirtual"},
    {BusTypeSpaces, "Spaces"},
    {BusTypeNvme, "NVMe"},
    {BusTypeScm, "SCM"},
    {BusTypeUfs, "UFS"},
};

const char* busName(std::uint32_t bus) {
    for (const auto& [known, name] : BUS_NAMES)
        if (known == bus) return name;
    return "Unknown";
}

// One query's part of the object: whatever goes wrong in it costs only that part.
template <class Part> void guarded(Part&& part) noexcept {
    try {
        part();
    } catch (...) {
    }
}

// A descriptor string: ASCII by the standards, but a USB bridge reports whatever bytes it
// likes. They are read in the ANSI code page, as Windows itself shows them, which makes any
// bytes valid text.
std::string descriptorText(std::string_view record, std::uint32_t offset) {
    if (offset == 0 || offset >= record.size()) return {};
    std::string_view text = record.substr(offset);
    text = text.substr(0, text.find('\0'));
    return talvix::support::ansiToUtf8(talvix::support::trimBlanks(text));
}

void putText(Json& j, const char* key, const std::string& text) {
    if (!text.empty()) j[key] = text;
}

// Model, serial, firmware, bus and removable; gives the bus type, and the model to `model`.
std::uint32_t addDescriptor(Json& j, std::string_view answer, std::string& model) {
    constexpr std::size_t header = offsetof(StorageDeviceDescriptor, rawDeviceProperties);
    const auto d = readRecord<StorageDeviceDescriptor>(answer, 0, header);
    if (!d) return 0;
    // The strings lie inside the record as long as it says it is, and inside what was returned.
    std::string_view record = answer;
    if (d->size >= header && d->size < record.size()) record = record.substr(0, d->size);
    const std::string vendor = descriptorText(record, d->vendorIdOffset);
    const std::string product = descriptorText(record, d->productIdOffset);
    model = vendor.empty() || product.empty() ? vendor + product : vendor + " " + product;
    putText(j, members::model, model);
    putText(j, members::serial, descriptorText(record, d->serialNumberOffset));
    putText(j, members::firmware, descriptorText(record, d->productRevisionOffset));
    j[members::bus] = busName(d->busType);
    j[members::removable] = d->removableMedia != 0;
    return d->busType;
}

// The temperature property: the drive's temperature in degrees Celsius with its own limits.
struct TemperatureProperty {
    int celsius;
    std::optional<int> warning, critical;
};

std::optional<TemperatureProperty> temperatureProperty(std::string_view answer) {
    const auto t = readRecord<StorageTemperatureDataDescriptor>(answer);
    if (!t || t->infoCount == 0) return std::nullopt;
    TemperatureProperty p{t->temperatureInfo[0].temperature, std::nullopt, std::nullopt};
    // 0 is a limit the driver does not know.
    if (t->warningTemperature > 0) p.warning = t->warningTemperature;
    if (t->criticalTemperature > 0) p.critical = t->criticalTemperature;
    return p;
}

// An ATA drive's temperature attribute, in degrees Celsius.
std::optional<int> ataTemperature(const std::vector<AtaAttributeFacts>& attributes) {
    for (const int id : {194, 190})
        for (const auto& a : attributes)
            if (a.id == id && a.raw) return static_cast<int>(ataFigure(id, *a.raw));
    return std::nullopt;
}

std::string noHealthDataReason(std::uint32_t bus) {
    if (bus == BusTypeVirtual || bus == BusTypeFileBackedVirtual)
        return "virtual disk: no health data";
    if (bus == BusTypeNvme) return "no health data: the NVMe health log could not be read";
    return std::string("no health data: the system gives no SMART data for this disk (bus ") +
           busName(bus) + ")";
}

} // namespace

Json diskReport(DiskDevice& device, int index) {
    Json j = Json::object();
    j[members::index] = index;
    std::uint32_t bus = 0;
    DiskFacts facts;
    guarded([&] {
        if (const auto answer = device.ask(DiskQuestion::Descriptor))
            bus = addDescriptor(j, *answer, facts.model);
    });
    guarded([&] {
        const auto answer = device.ask(DiskQuestion::Geometry);
        const auto g = answer ? readRecord<DiskGeometryEx>(*answer) : std::nullopt;
        if (g && g->diskSize > 0) j[members::size] = static_cast<std::uint64_t>(g->diskSize);
    });

    // The descriptor and the geometry come from what the driver keeps; a SMART query would spin
    // a sleeping disk up, so the system is asked first whether the disk is in standby.
    guarded([&] {
        const auto answer = device.ask(DiskQuestion::PowerState);
        const auto on = answer ? readRecord<std::uint32_t>(*answer) : std::nullopt;
        facts.asleep = on && *on == 0;
    });
    if (facts.asleep) {
        // Judged as it is, and the history notes the hour it gave no sample in.
        guarded([&] { judgeAndRecord(j, facts); });
        return j;
    }

    DiskHealth health;
    std::optional<bool> failing; // known once the disk or its health log gave a verdict
    std::optional<int> temperature;
    guarded([&] {
        const auto answer = device.ask(DiskQuestion::PredictFailure);
        const auto p = answer ? readRecord<StoragePredictFailure>(*answer, 0, 4) : std::nullopt;
        if (!p) return;
        j[members::failurePredicted] = p->predictFailure != 0;
        failing = p->predictFailure != 0;
        facts.smartFailing = p->predictFailure != 0;
        if (bus != BusTypeAta && bus != BusTypeSata) return;
        const std::string_view block = std::string_view(*answer).substr(4);
        const auto thresholds = device.ask(DiskQuestion::SmartThresholds);
        auto smart = decodeAtaSmart(block, thresholds ? std::optional<std::string_view>(*thresholds)
                                                      : std::nullopt);
        if (!smart) return;
        for (auto& fact : smart->facts)
            nameByMaker(facts.model, fact);
        facts.selfTest = smart->selfTest;
        if (smart->thresholdReached) failing = true;
        if (!smart->thresholdsRead)
            facts.thresholdsMissing = "no ATA thresholds without administrator rights: judged on "
                                      "the rules that need none";
        temperature = ataTemperature(smart->facts);
        facts.ata = std::move(smart->facts);
    });
    if (bus == BusTypeNvme)
        guarded([&] {
            const auto answer = device.ask(DiskQuestion::NvmeHealthLog);
            auto log = answer ? decodeNvmeHealth(*answer) : std::nullopt;
            if (!log) return;
            failing = failing.value_or(false) || log->failurePredicted;
            facts.nvme = log->facts;
            temperature = log->temperature;
            health.nvme = std::move(log->log);
        });
    if (bus == BusTypeNvme)
        guarded([&] {
            const auto answer = device.ask(DiskQuestion::NvmeSelfTestLog);
            if (answer) facts.selfTest = decodeNvmeSelfTestLog(*answer);
        });
    guarded([&] {
        const auto answer = device.ask(DiskQuestion::Temperature);
        const auto property = answer ? temperatureProperty(*answer) : std::nullopt;
        if (!property) return;
        // What a disk without readable health data still tells.
        if (facts.ata.empty() && !health.nvme) health.temperature = property->celsius;
        facts.temperatures.push_back({"Temperature",
                                      static_cast<double>(temperature.value_or(property->celsius)),
                                      property->warning, property->critical, false});
    });
    if (facts.temperatures.empty() && temperature)
        facts.temperatures.push_back(
            {"Temperature", static_cast<double>(*temperature), std::nullopt, std::nullopt, false});
    facts.noHealthData = noHealthDataReason(bus);
    if (bus == BusTypeNvme)
        facts.healthHelp = "Windows 10 and later read an NVMe drive's health log with their own "
                           "driver; on older Windows, the drive maker's NVMe driver may";

    if (failing) j[members::status] = *failing ? "failure predicted" : "ok";
    if (health.nvme) j[members::nvme] = nvmeLogObject(index, *health.nvme);
    guarded([&] { judgeAndRecord(j, facts); });
    // Every disk's attributes go into one list of the document, so each names its disk.
    if (Json entries = healthEntries(index, health, facts.ata); !entries.empty())
        j[members::health] = std::move(entries);
    return j;
}

} // namespace kyr
