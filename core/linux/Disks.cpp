// Whole disks, as /sys/block shows them to an ordinary user.
#include "decode/AtaSmart.h"
#include "history/History.h"
#include "linux/NvmeLog.h"
#include "linux/Readers.h"
#include "linux/SysFile.h"
#include "verdict/Verdict.h"

#include "support/Trim.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string_view>

namespace kyr {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool hasEntries(const std::string& folder) {
    std::error_code error;
    return !std::filesystem::is_empty(folder, error) && !error;
}

// A loop device counts only with a file behind it; ram disks and zram devices (memory, which
// the document keeps apart from the disks) whenever they hold any.
bool isDisk(const std::string& block, const std::string& name) {
    if (startsWith(name, "loop")) return readAttribute(block + "/loop/backing_file").has_value();
    if (startsWith(name, "ram") || startsWith(name, "zram"))
        return readNumber(block + "/size").value_or(0) > 0;
    if (readNumber(block + "/hidden").value_or(0) != 0) return false;
    return !hasEntries(block + "/slaves");
}

} // namespace

// Digit runs compare as numbers, everything else as text.
bool diskNameLess(const std::string& a, const std::string& b) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            std::string_view ra(a.data() + i, ei - i), rb(b.data() + j, ej - j);
            while (ra.size() > 1 && ra[0] == '0')
                ra.remove_prefix(1);
            while (rb.size() > 1 && rb[0] == '0')
                rb.remove_prefix(1);
            if (ra.size() != rb.size()) return ra.size() < rb.size();
            if (ra != rb) return ra < rb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

namespace {

// The bus, from the folders below /sys/devices that the disk hangs in; the first row that any
// folder matches.
constexpr struct {
    std::string_view folder;
    const char* bus;
} BUSES[] = {
    {"nvme", "NVMe"},      {"usb", "USB"},         {"mmc_host", "MMC"}, {"ata", "ATA"},
    {"virtio", "Virtual"}, {"end_device-", "SAS"}, {"rport-", "Fibre"}, {"session", "iSCSI"},
    {"host", "SCSI"},      {"virtual", "Virtual"},
};

const char* busOf(const std::string& root, const std::string& devicePath) {
    const auto devices = resolvedPath(root + "/sys/devices");
    if (!devices || devicePath.compare(0, devices->size() + 1, *devices + "/") != 0) return nullptr;
    std::vector<std::string> folders;
    for (const auto& part : std::filesystem::path(devicePath.substr(devices->size() + 1)))
        folders.push_back(part.string());
    for (const auto& row : BUSES)
        for (const auto& folder : folders)
            if (startsWith(folder, row.folder)) return row.bus;
    return nullptr;
}

// Where each text lies, in the order tried: NVMe controllers, SCSI (and ATA, USB) devices,
// virtio and MMC each keep theirs in other files.
constexpr const char* MODEL_FILES[] = {"device/model", "device/name"};
constexpr const char* VENDOR_FILES[] = {"device/vendor"};
constexpr const char* SERIAL_FILES[] = {"serial", "device/serial"};
constexpr const char* FIRMWARE_FILES[] = {"device/firmware_rev", "device/rev", "device/fwrev"};

template <size_t N>
std::optional<std::string> firstAttribute(const std::string& block, const char* const (&files)[N]) {
    for (const char* file : files)
        if (auto text = readAttribute(block + "/" + file)) return text;
    return std::nullopt;
}

// A SCSI device's unit serial number page: a four-byte header, then the number.
std::optional<std::string> vpdSerial(const std::string& block) {
    const auto page = readSmallFile(block + "/device/vpd_pg80");
    if (!page || page->size() < 4 || static_cast<unsigned char>((*page)[1]) != 0x80)
        return std::nullopt;
    const size_t length =
        static_cast<unsigned char>((*page)[2]) * 256u + static_cast<unsigned char>((*page)[3]);
    std::string serial(talvix::support::trimBlanks(std::string_view(*page).substr(4, length)));
    if (serial.empty()) return std::nullopt;
    return serial;
}

void putText(Json& j, const char* key, const std::optional<std::string>& value) {
    if (value) j[key] = *value;
}

// The whole model where any source has it: libata's /sys model is cut at 16 characters, the
// drive's IDENTIFY data (its VPD page 89h) and udisks2 give all of it.
std::optional<std::string> wholeModel(const std::string& block, std::optional<std::string> model,
                                      const UdisksDrive* udisks) {
    const auto longer = [&](const std::optional<std::string>& other) {
        if (other && (!model || (other->size() > model->size() &&
                                 other->compare(0, model->size(), *model) == 0)))
            model = other;
    };
    if (const auto page = readSmallFile(block + "/device/vpd_pg89"))
        longer(ataIdentifyModel(*page));
    if (udisks && !udisks->model.empty()) longer(udisks->model);
    return model;
}

// An NVMe disk whose health log udisks2 does not give: the core reads it itself where it may,
// from its first controller.
std::optional<UdisksDrive> ownNvmeLog(const std::string& root, const DiskHealth& health,
                                      std::string& why) {
    if (health.controllers.empty()) return std::nullopt;
    return readOwnNvmeLog(root + "/dev/" + health.controllers.front().controller, why);
}

} // namespace

std::vector<std::string> diskNames(const std::string& root) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/sys/block", error)) {
        const std::string name = entry.path().filename().string();
        // A link that leads nowhere or round in a loop is no device.
        const auto target = resolvedPath(entry.path().string());
        std::error_code notFolder;
        if (!target || !std::filesystem::is_directory(*target, notFolder)) continue;
        if (isDisk(entry.path().string(), name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), diskNameLess);
    return names;
}

Json diskInfo(const std::string& root, const std::string& name, const UdisksDrive* udisks,
              const DiskMonitors* monitors) {
    const std::string block = root + "/sys/block/" + name;
    Json j = Json::object();
    j[members::name] = name;
    j[members::device] = "/dev/" + name;
    DiskFacts facts;
    const auto model = wholeModel(block, firstAttribute(block, MODEL_FILES), udisks);
    putText(j, members::model, model);
    // A vendor given as a number (virtio's 0x1af4) names no one.
    auto vendor = firstAttribute(block, VENDOR_FILES);
    if (vendor && startsWith(*vendor, "0x")) vendor.reset();
    putText(j, members::vendor, vendor);
    auto serial = firstAttribute(block, SERIAL_FILES);
    if (!serial) serial = vpdSerial(block);
    putText(j, members::serial, serial);
    putText(j, members::firmware, firstAttribute(block, FIRMWARE_FILES));
    putText(j, members::backingFile, readAttribute(block + "/loop/backing_file"));
    const char* bus = nullptr;
    if (const auto path = resolvedPath(block)) bus = busOf(root, *path);
    const bool virtualDisk = bus && std::string_view(bus) == "Virtual";
    if (bus) j[members::bus] = bus;
    // The kernel counts a disk's size in 512-byte sectors, whatever its own sector size; 0 is
    // a drive without a medium.
    if (const auto sectors = readNumber(block + "/size"); sectors && *sectors > 0) {
        if (static_cast<unsigned long long>(*sectors) <= ULLONG_MAX / 512)
            j[members::size] = static_cast<unsigned long long>(*sectors) * 512;
        else
            noteRefused(block + "/size",
                        std::to_string(*sectors) + " sectors: more bytes than 64 bits hold");
    }
    // A virtual disk's flag is the kernel's default, not a fact about what lies behind it.
    if (const auto rotational = readNumber(block + "/queue/rotational"); rotational && !virtualDisk)
        j[members::rotational] = *rotational != 0;
    // Devices of the system's own making, which the document keeps apart from the disks.
    for (const char* kind : {"loop", "zram", "ram"})
        if (startsWith(name, kind)) {
            j[members::kind] = kind;
            break;
        }
    if (const auto removable = readNumber(block + "/removable"))
        j[members::removable] = *removable != 0;
    DiskHealth health = diskHealth(root, name, monitors);
    std::optional<UdisksDrive> own;
    std::string ownWhy;
    if (startsWith(name, "nvme") && (!udisks || !udisks->facts.nvme)) {
        own = ownNvmeLog(root, health, ownWhy);
        if (own) udisks = &*own;
    }
    if (udisks) {
        facts = udisks->facts;
        if (udisks->failurePredicted) j[members::failurePredicted] = *udisks->failurePredicted;
        if (udisks->failing) j[members::status] = *udisks->failing ? "failure predicted" : "ok";
    } else {
        facts.noHealthData = "no health data without udisks2";
        facts.healthHelp = "install udisks2 (the package of that name) and let its service run";
    }
    if (!ownWhy.empty() && (!udisks || udisks->facts.noHealthData == UDISKS_WITHOUT_NVME))
        facts.noHealthData = udisks ? ownWhy : "no health data without udisks2; " + ownWhy;
    facts.model = model.value_or("");
    for (const ControllerState& c : health.controllers)
        if (c.state == "dead") facts.controllerState = "dead";
    // The hardware monitor's sensors after what udisks2 told: the drive's own reading first.
    for (auto& sensor : temperatureFacts(health))
        facts.temperatures.push_back(std::move(sensor));
    if (virtualDisk) {
        facts.noHealthData = "virtual disk: no health data";
        facts.healthHelp.clear();
    }
    if (udisks) {
        health.nvme = udisks->health.nvme;
        health.powerOnHours = udisks->health.powerOnHours;
    }
    if (health.nvme) j[members::nvme] = nvmeLogObject(name, *health.nvme);
    judgeAndRecord(j, facts);
    if (udisks && !udisks->readAt.empty()) j[members::healthRead] = udisks->readAt;
    // The system's sensors and controllers, then what udisks2 told of the drive.
    if (Json entries = healthEntries(name, health, facts.ata); !entries.empty())
        j[members::health] = std::move(entries);
    return j;
}

} // namespace kyr
