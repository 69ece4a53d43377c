#include "DiskReport.h"

#include "AtaSmart.h"
#include "DeviceRecords.h"
#include "NvmeHealth.h"
#include "RecordRead.h"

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

// Model, serial, firmware, bus and removable; gives the bus type.
std::uint32_t addDescriptor(Json& j, std::string_view answer) {
    constexpr std::size_t header = offsetof(StorageDeviceDescriptor, rawDeviceProperties);
    const auto d = readRecord<StorageDeviceDescriptor>(answer, 0, header);
    if (!d) return 0;
    // The strings lie inside the record as long as it says it is, and inside what was returned.
    std::string_view record = answer;
    if (d->size >= header && d->size < record.size()) record = record.substr(0, d->size);
    const std::string vendor = descriptorText(record, d->vendorIdOffset);
    const std::string product = descriptorText(record, d->productIdOffset);
    putText(j, "model",
            vendor.empty() || product.empty() ? vendor + product : vendor + " " + product);
    putText(j, "serial", descriptorText(record, d->serialNumberOffset));
    putText(j, "firmware", descriptorText(record, d->productRevisionOffset));
    j["bus"] = busName(d->busType);
    j["removable"] = d->removableMedia != 0;
    return d->busType;
}

// The temperature property: what a disk without readable health data still tells.
Json temperatureAttribute(std::string_view answer) {
    const auto t = readRecord<StorageTemperatureDataDescriptor>(answer);
    if (!t || t->infoCount == 0) return nullptr;
    Json a = Json::object();
    a["id"] = 194;
    a["name"] = "Temperature";
    a["raw"] = t->temperatureInfo[0].temperature;
    return a;
}

} // namespace

Json diskReport(DiskDevice& device, int index) {
    Json j = Json::object();
    j["index"] = index;
    std::uint32_t bus = 0;
    guarded([&] {
        if (const auto answer = device.ask(DiskQuestion::Descriptor))
            bus = addDescriptor(j, *answer);
    });
    guarded([&] {
        const auto answer = device.ask(DiskQuestion::Geometry);
        const auto g = answer ? readRecord<DiskGeometryEx>(*answer) : std::nullopt;
        if (g && g->diskSize > 0) j["size"] = static_cast<std::uint64_t>(g->diskSize);
    });

    Json health = Json::array(), nvme = nullptr;
    std::optional<bool> failing; // known once the disk or its health log gave a verdict
    guarded([&] {
        const auto answer = device.ask(DiskQuestion::PredictFailure);
        const auto p = answer ? readRecord<StoragePredictFailure>(*answer, 0, 4) : std::nullopt;
        if (!p) return;
        j["failurePredicted"] = p->predictFailure != 0;
        failing = p->predictFailure != 0;
        if (bus != BusTypeAta && bus != BusTypeSata) return;
        const std::string_view block = std::string_view(*answer).substr(4);
        const auto thresholds = device.ask(DiskQuestion::SmartThresholds);
        auto smart = decodeAtaSmart(block, thresholds ? std::optional<std::string_view>(*thresholds)
                                                      : std::nullopt);
        if (!smart) return;
        health = std::move(smart->attributes);
        if (smart->thresholdReached) failing = true;
    });
    if (bus == BusTypeNvme)
        guarded([&] {
            const auto answer = device.ask(DiskQuestion::NvmeHealthLog);
            auto log = answer ? decodeNvmeHealth(*answer) : std::nullopt;
            if (!log) return;
            health = std::move(log->attributes);
            nvme = Json::object();
            nvme["disk"] = index;
            nvme.update(log->log);
            failing = failing.value_or(false) || log->failurePredicted;
        });
    if (health.empty())
        guarded([&] {
            const auto answer = device.ask(DiskQuestion::Temperature);
            if (Json a = answer ? temperatureAttribute(*answer) : nullptr; !a.is_null())
                health.push_back(std::move(a));
        });

    if (failing) j["status"] = *failing ? "failure predicted" : "ok";
    if (!nvme.is_null()) j["nvme"] = std::move(nvme);
    if (!health.empty()) {
        // Every disk's attributes go into one list of the document, so each names its disk.
        for (auto& a : health) {
            Json entry = Json::object();
            entry["disk"] = index;
            entry.update(a);
            a = std::move(entry);
        }
        j["health"] = std::move(health);
    }
    return j;
}

} // namespace kyr
