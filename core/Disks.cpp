// Physical disks, as far as the system lets an ordinary user read them: the storage device
// descriptor, the geometry, the temperature property and the drive's own failure-prediction
// data (on ATA disks, its SMART attribute table).
#include "Queries.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>

namespace kyr {

namespace {

// Declared here: older headers lack the temperature property's records.
struct TemperatureInfo {
    WORD Index;
    SHORT Temperature;
    SHORT OverThreshold;
    SHORT UnderThreshold;
    BOOLEAN OverThresholdChangable;
    BOOLEAN UnderThresholdChangable;
    BOOLEAN EventGenerated;
    BYTE Reserved0;
    DWORD Reserved1;
};

// The driver fills this as raw bytes, so the order and width of the fields must stay as they are.
// The answer ends in InfoCount sensor records, but only one is declared here: a query sized by
// this struct has room for the first sensor alone, and diskInfo reads no other.
struct TemperatureDescriptor {
    DWORD Version;
    DWORD Size;
    SHORT CriticalTemperature;
    SHORT WarningTemperature;
    WORD InfoCount;
    BYTE Reserved0[2];
    DWORD Reserved1[2];
    TemperatureInfo TemperatureInfo[1];
};

// Also a raw layout: the drive's verdict, nonzero when it predicts its failure, then 512 bytes
// whose meaning depends on the kind of drive. On ATA disks they hold the SMART data block.
struct PredictFailure {
    DWORD PredictFailure;
    BYTE VendorSpecific[512];
};

// Owns one open handle and closes it on every way out of diskInfo, exceptions included. Copying is
// deleted because two owners would close the same handle twice. CreateFileW reports failure as
// INVALID_HANDLE_VALUE and not as null, so that is the value compared with.
class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_;
};

// A bus type that is not listed comes out as "Unknown", so the caller can store the result without
// a null check.
const char* busName(STORAGE_BUS_TYPE bus) {
    switch (bus) {
    case BusTypeScsi:
        return "SCSI";
    case BusTypeAtapi:
        return "ATAPI";
    case BusTypeAta:
        return "ATA";
    case BusType1394:
        return "1394";
    case BusTypeSsa:
        return "SSA";
    case BusTypeFibre:
        return "Fibre";
    case BusTypeUsb:
        return "USB";
    case BusTypeRAID:
        return "RAID";
    case BusTypeiScsi:
        return "iSCSI";
    case BusTypeSas:
        return "SAS";
    case BusTypeSata:
        return "SATA";
    case BusTypeSd:
        return "SD";
    case BusTypeMmc:
        return "MMC";
    case BusTypeVirtual:
        return "Virtual";
    case BusTypeFileBackedVirtual:
        return "FileBackedVirtual";
    case BusTypeNvme:
        return "NVMe";
    default:
        return "Unknown";
    }
}

// Drives pad their strings with blanks. The end loses spaces and NULs, the front only spaces: "
// AB12  " becomes "AB12". Text of nothing but spaces is already emptied by the first loop, so the
// second finds nothing to skip.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    size_t lead = 0;
    while (lead < s.size() && s[lead] == ' ')
        ++lead;
    return s.substr(lead);
}

// The offset comes from the device and counts from the start of the buffer. Zero means that the
// drive gave no such string, and an offset past the end is treated the same way. The text runs to
// the next NUL, or to the end of the buffer if there is none: offset 100 with a NUL at 108 gives 8
// characters before trimming.
std::string descriptorText(const std::string& buffer, DWORD offset) {
    if (offset == 0 || offset >= buffer.size()) return {};
    const size_t end = buffer.find('\0', offset);
    return trimmed(
        buffer.substr(offset, (end == std::string::npos ? buffer.size() : end) - offset));
}

// Gives null for an id without a name here; smartAttributes then makes up a name from the number.
const char* smartName(int id) {
    switch (id) {
    case 1:
        return "Raw Read Error Rate";
    case 3:
        return "Spin-Up Time";
    case 4:
        return "Start/Stop Count";
    case 5:
        return "Reallocated Sectors Count";
    case 7:
        return "Seek Error Rate";
    case 9:
        return "Power-On Hours";
    case 10:
        return "Spin Retry Count";
    case 12:
        return "Power Cycle Count";
    case 173:
        return "Wear Leveling Count";
    case 177:
        return "Wear Range Delta";
    case 184:
        return "End-to-End Error";
    case 187:
        return "Reported Uncorrectable Errors";
    case 188:
        return "Command Timeout";
    case 190:
        return "Airflow Temperature";
    case 192:
        return "Power-off Retract Count";
    case 193:
        return "Load Cycle Count";
    case 194:
        return "Temperature";
    case 196:
        return "Reallocation Event Count";
    case 197:
        return "Current Pending Sector Count";
    case 198:
        return "Offline Uncorrectable Sector Count";
    case 199:
        return "UltraDMA CRC Error Count";
    case 231:
        return "SSD Life Left";
    case 241:
        return "Total LBAs Written";
    case 242:
        return "Total LBAs Read";
    default:
        return nullptr;
    }
}

// The ATA SMART data block: a revision word, then 30 entries of 12 bytes.
Json smartAttributes(const BYTE* data) {
    Json list = Json::array();
    for (int i = 0; i < 30; ++i) {
        // Entry 0 starts at byte 2 and entry 29 at byte 350, so the table ends at byte 362, inside
        // the 512 bytes that PredictFailure holds. Within an entry, byte 0 is the id, 3 the
        // current value, 4 the worst, and 5 to 10 the raw value.
        const BYTE* e = data + 2 + i * 12;
        const int id = e[0];
        // An id of zero marks an unused slot. The loop goes on, since used slots may follow it.
        if (id == 0) continue;
        unsigned long long raw = 0;
        // The raw value is 48 bits with the lowest byte first, so it is built from the highest
        // byte down: the bytes 10 27 00 00 00 00 (hex) give 0x2710, which is 10000.
        for (int b = 5; b >= 0; --b)
            raw = (raw << 8) | e[5 + b];
        Json a = Json::object();
        a["id"] = id;
        const char* name = smartName(id);
        a["name"] = name != nullptr ? std::string(name) : "Attribute " + std::to_string(id);
        a["current"] = e[3];
        a["worst"] = e[4];
        a["raw"] = raw;
        list.push_back(std::move(a));
    }
    return list;
}

// `out` may be just the first byte of a longer buffer, as with the device descriptor, so the size
// is passed separately and must not exceed the room behind `out`. Success means that something was
// written, not that all of it was: callers zero the buffer first, so that what the driver left out
// reads as zero.
template <class T> bool queryProperty(HANDLE disk, STORAGE_PROPERTY_ID id, T& out, DWORD size) {
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = id;
    query.QueryType = PropertyStandardQuery;
    DWORD returned = 0;
    return DeviceIoControl(disk, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &out, size,
                           &returned, nullptr) != FALSE &&
           returned > 0;
}

} // namespace

// Gives null when the drive cannot be opened, as for an index that no disk has. Otherwise each
// query adds its own fields, and one that fails only leaves its fields out.
Json diskInfo(int index) {
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(index);
    // No access rights asked for: what follows needs none, so no administrator is needed.
    Handle disk(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    if (!disk.valid()) return nullptr;

    Json j = Json::object();
    j["index"] = index;
    // Stays false if the descriptor query fails, so vendor bytes of an unknown kind are never
    // decoded as a SMART table.
    bool ata = false;
    // The strings follow the fixed header in the same answer, so the buffer must be much larger
    // than the structure.
    std::string descriptor(4096, '\0');
    if (queryProperty(disk.get(), StorageDeviceProperty, *descriptor.data(),
                      static_cast<DWORD>(descriptor.size()))) {
        // Only the header is copied out, to read its fields from a properly typed object. The
        // string offsets still refer to the whole buffer, which is why descriptorText gets
        // `descriptor`.
        STORAGE_DEVICE_DESCRIPTOR d;
        std::memcpy(&d, descriptor.data(), sizeof d);
        const std::string vendor = descriptorText(descriptor, d.VendorIdOffset);
        const std::string product = descriptorText(descriptor, d.ProductIdOffset);
        // With a vendor but no product the joined text ends in a space, which the outer trim
        // removes.
        const std::string model = trimmed(vendor.empty() ? product : vendor + " " + product);
        if (!model.empty()) j["model"] = model;
        const std::string serial = descriptorText(descriptor, d.SerialNumberOffset);
        if (!serial.empty()) j["serial"] = serial;
        const std::string firmware = descriptorText(descriptor, d.ProductRevisionOffset);
        if (!firmware.empty()) j["firmware"] = firmware;
        j["bus"] = busName(d.BusType);
        j["removable"] = d.RemovableMedia != FALSE;
        ata = d.BusType == BusTypeAta || d.BusType == BusTypeSata;
    }

    DISK_GEOMETRY_EX geometry = {};
    DWORD returned = 0;
    if (DeviceIoControl(disk.get(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry,
                        sizeof geometry, &returned, nullptr))
        j["size"] = static_cast<unsigned long long>(geometry.DiskSize.QuadPart);

    Json health = Json::array();
    PredictFailure predict = {};
    if (DeviceIoControl(disk.get(), IOCTL_STORAGE_PREDICT_FAILURE, nullptr, 0, &predict,
                        sizeof predict, &returned, nullptr)) {
        // The verdict counts for any bus, but the layout of the vendor bytes is known only for ATA
        // and SATA.
        j["failurePredicted"] = predict.PredictFailure != 0;
        if (ata) health = smartAttributes(predict.VendorSpecific);
    }
    // Reached by disks on other buses, and also by an ATA disk whose prediction query failed or
    // whose table had no used entry.
    if (health.empty()) {
        TemperatureDescriptor t = {};
        if (queryProperty(disk.get(),
                          static_cast<STORAGE_PROPERTY_ID>(StorageDeviceTemperatureProperty), t,
                          sizeof t) &&
            t.InfoCount > 0) {
            Json a = Json::object();
            // The same id and name as the SMART temperature attribute, so a reader finds either
            // source in the same way. There is no current or worst value here.
            a["id"] = 194;
            a["name"] = "Temperature";
            a["raw"] = t.TemperatureInfo[0].Temperature;
            health.push_back(std::move(a));
        }
    }
    if (!health.empty()) {
        // Health lists every disk's attributes in one array, so that a configuration reaches
        // them in one path.
        for (auto& a : health) {
            // Json keeps keys in the order of insertion, so a new object is built to put "disk"
            // first; adding the key to `a` would put it last.
            Json entry = Json::object();
            entry["disk"] = index;
            for (auto& [key, value] : a.items())
                entry[key] = value;
            a = std::move(entry);
        }
        j["health"] = std::move(health);
    }
    return j;
}

} // namespace kyr
