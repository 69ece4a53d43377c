#include "BenchSataDisk.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kyr::bench {

namespace {

constexpr UnixTime HOUR = 3600;

// Little-endian, as the records are.
void put(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putText(std::string& bytes, std::size_t at, const char* text) {
    std::memcpy(&bytes[at], text, std::strlen(text));
}

struct Model {
    const char* name;
    const char* firmware;
    std::uint64_t bytes;
};

constexpr Model MODELS[] = {
    {"ST4000VN008-2DR166", "SC60", 4000787030016},
    {"ST8000VN004-2M2101", "SC60", 8001563222016},
    {"ST2000DM008-2FR102", "0001", 2000398934016},
};

struct Attribute {
    std::uint8_t id;
    std::uint16_t flags; // bit 0: pre-failure
    std::uint8_t current, worst, threshold;
    std::uint64_t raw;
};

// A Seagate hard disk's thirty, as they stand when they do not move.
constexpr Attribute ATTRIBUTES[SMART_ATTRIBUTES] = {
    {0x01, 0x0F, 117, 99, 6, 150000000}, // Raw Read Error Rate
    {0x02, 0x05, 100, 100, 50, 0},       // Throughput Performance
    {0x03, 0x03, 96, 95, 0, 0},          // Spin-Up Time
    {0x04, 0x32, 100, 100, 20, 412},     // Start/Stop Count
    {0x05, 0x33, 100, 100, 10, 0},       // Reallocated Sectors Count
    {0x07, 0x0F, 88, 60, 45, 700000000}, // Seek Error Rate
    {0x08, 0x05, 100, 100, 20, 0},       // Seek Time Performance
    {0x09, 0x32, 80, 80, 0, 17000},      // Power-On Hours
    {0x0A, 0x13, 100, 100, 97, 0},       // Spin Retry Count
    {0x0B, 0x13, 100, 100, 97, 0},       // Calibration Retry Count
    {0x0C, 0x32, 100, 100, 20, 402},     // Power Cycle Count
    {0xB7, 0x32, 100, 100, 0, 0},        // SATA Downshift Error Count
    {0xB8, 0x32, 100, 100, 99, 0},       // End-to-End Error
    {0xBB, 0x32, 100, 100, 0, 0},        // Reported Uncorrectable Errors
    {0xBC, 0x32, 100, 100, 0, 0},        // Command Timeout
    {0xBD, 0x3A, 100, 100, 0, 0},        // High Fly Writes
    {0xBE, 0x22, 67, 55, 40, 33},        // Airflow Temperature
    {0xBF, 0x32, 100, 100, 0, 0},        // G-Sense Error Rate
    {0xC0, 0x32, 100, 100, 0, 30},       // Power-Off Retract Count
    {0xC1, 0x32, 99, 99, 0, 2300},       // Load Cycle Count
    {0xC2, 0x22, 35, 45, 0, 35},         // Temperature
    {0xC3, 0x1A, 100, 64, 0, 90000000},  // Hardware ECC Recovered
    {0xC4, 0x32, 100, 100, 0, 0},        // Reallocation Event Count
    {0xC5, 0x12, 100, 100, 0, 0},        // Current Pending Sector Count
    {0xC6, 0x10, 100, 100, 0, 0},        // Offline Uncorrectable Sector Count
    {0xC7, 0x3E, 200, 200, 0, 0},        // UltraDMA CRC Error Count
    {0xC8, 0x23, 100, 100, 1, 0},        // Multi-Zone Error Rate
    {0xF0, 0x00, 100, 253, 0, 16500},    // Head Flying Hours
    {0xF1, 0x00, 100, 253, 0, 0},        // Total LBAs Written
    {0xF2, 0x00, 100, 253, 0, 0},        // Total LBAs Read
};

// The attributes in the order in which they move on a real disk: the first four every hour, the
// power cycles once a week; the rest hardly ever, or not at all.
constexpr std::uint8_t MOVING[SMART_ATTRIBUTES] = {
    0x09, 0xF1, 0xF2, 0xC2, 0x0C, 0xF0, 0xC1, 0xBE, 0x01, 0x07, 0xC3, 0x04, 0xC0, 0x02, 0x03,
    0x05, 0x08, 0x0A, 0x0B, 0xB7, 0xB8, 0xBB, 0xBC, 0xBD, 0xBF, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8,
};

int movingRank(std::uint8_t id) {
    for (int i = 0; i < SMART_ATTRIBUTES; ++i)
        if (MOVING[i] == id) return i;
    return SMART_ATTRIBUTES;
}

// A slow wave over the day between 31 and 39 °C, a degree each hour: warmer through the morning,
// a dip at noon, cooler through the night.
int temperature(UnixTime now) {
    const int h = static_cast<int>(now / HOUR % 24);
    if (h <= 8) return 31 + h;
    if (h <= 12) return 39 - (h - 8);
    if (h <= 16) return 35 + (h - 12);
    return 39 - (h - 16);
}

} // namespace

BenchSataDisk::BenchSataDisk(int number, UnixTime now, int changing)
    : number_(number), now_(now), changing_(changing) {}

std::optional<std::string> BenchSataDisk::ask(DiskQuestion question) {
    switch (question) {
    case DiskQuestion::Descriptor:
        return descriptor();
    case DiskQuestion::Geometry: {
        std::string g(40, '\0');
        put(g, 24, MODELS[number_ % 3].bytes, 8); // DiskSize
        return g;
    }
    case DiskQuestion::PredictFailure:
        return smartData();
    case DiskQuestion::SmartThresholds:
        return smartThresholds();
    default:
        return std::nullopt;
    }
}

// STORAGE_DEVICE_DESCRIPTOR with its strings after the header.
std::string BenchSataDisk::descriptor() const {
    const Model& model = MODELS[number_ % 3];
    std::string d(100, '\0');
    put(d, 0, 40, 4);  // Version
    put(d, 4, 100, 4); // Size
    put(d, 16, 40, 4); // ProductIdOffset
    put(d, 20, 64, 4); // ProductRevisionOffset
    put(d, 24, 76, 4); // SerialNumberOffset
    put(d, 28, 11, 4); // BusType: SATA
    putText(d, 40, model.name);
    putText(d, 64, model.firmware);
    char serial[16];
    std::snprintf(serial, sizeof serial, "ZDH1%04d", number_);
    putText(d, 76, serial);
    return d;
}

// STORAGE_PREDICT_FAILURE: not predicted, then the SMART data block at 4.
std::string BenchSataDisk::smartData() const {
    std::string p(516, '\0');
    put(p, 4, 16, 2); // revision
    // The disk's hours since it was first powered on; each disk a few months older than the last.
    const UnixTime born = 1700000000 - static_cast<UnixTime>(number_) * 90 * 24 * HOUR;
    const auto hours = static_cast<std::uint64_t>(now_ > born ? (now_ - born) / HOUR : 0);
    const bool all = changing_ >= SMART_ATTRIBUTES;
    for (int i = 0; i < SMART_ATTRIBUTES; ++i) {
        Attribute a = ATTRIBUTES[i];
        if (movingRank(a.id) < changing_) {
            switch (a.id) {
            case 0x09: // power-on hours
                a.raw += hours;
                break;
            case 0xF1: // LBAs written: about 1.5 GB an hour
                a.raw += hours * (2500000 + static_cast<std::uint64_t>(number_) * 100000);
                break;
            case 0xF2: // LBAs read: about 2 GB an hour
                a.raw += hours * 4000000;
                break;
            case 0xC2:
                a.raw = static_cast<std::uint64_t>(temperature(now_));
                a.current = static_cast<std::uint8_t>(a.raw);
                break;
            case 0xBE:
                a.raw = static_cast<std::uint64_t>(temperature(now_) - 2);
                a.current = static_cast<std::uint8_t>(100 - a.raw);
                break;
            case 0x0C: // power cycles: once a week, every hour in the worst case
                a.raw += all ? hours : hours / (7 * 24);
                break;
            default:
                a.raw += hours;
            }
        }
        const std::size_t at = 4 + 2 + static_cast<std::size_t>(i) * 12;
        put(p, at, a.id, 1);
        put(p, at + 1, a.flags, 2);
        put(p, at + 3, a.current, 1);
        put(p, at + 4, a.worst, 1);
        put(p, at + 5, a.raw, 6);
    }
    return p;
}

// SENDCMDOUTPARAMS: the buffer's size, then the thresholds block at 16.
std::string BenchSataDisk::smartThresholds() const {
    std::string t(528, '\0');
    put(t, 0, 512, 4); // cBufferSize
    put(t, 16, 16, 2); // revision
    for (int i = 0; i < SMART_ATTRIBUTES; ++i) {
        const std::size_t at = 16 + 2 + static_cast<std::size_t>(i) * 12;
        put(t, at, ATTRIBUTES[i].id, 1);
        put(t, at + 1, ATTRIBUTES[i].threshold, 1);
    }
    return t;
}

} // namespace kyr::bench
