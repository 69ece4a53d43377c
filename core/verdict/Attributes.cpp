#include "verdict/Attributes.h"

#include "support/CheckedNumber.h"

#include <cmath>
#include <cstdio>

namespace kyr {

namespace {

// The raw value's six bytes, its low 16 bits (05: the count, some drives using the rest), and its
// low byte (temperatures: the rest holds the lowest and highest seen).
constexpr std::uint64_t RAW48 = 0xFFFFFFFFFFFF, LOW16 = 0xFFFF, LOW8 = 0xFF;

// Each known attribute: its number, its common name, the part of its raw value that holds its
// figure, and the figure's unit (empty: a vendor's figure with no unit of its own).
constexpr AtaAttribute ATTRIBUTES[] = {
    {1, "Raw Read Error Rate", RAW48, ""},
    {2, "Throughput Performance", RAW48, ""},
    {3, "Spin-Up Time", RAW48, ""},
    {4, "Start/Stop Count", RAW48, "count"},
    {5, "Reallocated Sectors Count", LOW16, "count"},
    {7, "Seek Error Rate", RAW48, ""},
    {8, "Seek Time Performance", RAW48, ""},
    {9, "Power-On Hours", RAW48, "hours"},
    {10, "Spin Retry Count", RAW48, ""},
    {11, "Calibration Retry Count", RAW48, ""},
    {12, "Power Cycle Count", RAW48, "count"},
    {170, "Available Reserved Space", RAW48, ""},
    {171, "Program Fail Count", RAW48, ""},
    {172, "Erase Fail Count", RAW48, ""},
    {173, "Wear Leveling Count", RAW48, ""},
    {174, "Unexpected Power Loss Count", RAW48, ""},
    {177, "Wear Range Delta", RAW48, ""},
    {183, "SATA Downshift Error Count", RAW48, ""},
    {184, "End-to-End Error", RAW48, ""},
    {187, "Reported Uncorrectable Errors", RAW48, ""},
    {188, "Command Timeout", RAW48, ""},
    {189, "High Fly Writes", RAW48, ""},
    {190, "Airflow Temperature", LOW8, "celsius"},
    {191, "G-Sense Error Rate", RAW48, ""},
    {192, "Power-off Retract Count", RAW48, ""},
    {193, "Load Cycle Count", RAW48, "count"},
    {194, "Temperature", LOW8, "celsius"},
    {195, "Hardware ECC Recovered", RAW48, ""},
    {196, "Reallocation Event Count", RAW48, "count"},
    {197, "Current Pending Sector Count", RAW48, "count"},
    {198, "Offline Uncorrectable Sector Count", RAW48, "count"},
    {199, "UltraDMA CRC Error Count", RAW48, "count"},
    {200, "Multi-Zone Error Rate", RAW48, ""},
    {231, "SSD Life Left", RAW48, ""},
    {233, "Media Wearout Indicator", RAW48, ""},
    {240, "Head Flying Hours", RAW48, "hours"},
    {241, "Total LBAs Written", RAW48, ""},
    {242, "Total LBAs Read", RAW48, ""},
};

} // namespace

std::string ataAttributeNumber(int id) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(id & 0xFF));
    return text;
}

const AtaAttribute* ataAttribute(int id) {
    for (const AtaAttribute& a : ATTRIBUTES)
        if (a.id == id) return &a;
    return nullptr;
}

std::string ataAttributeName(int id) {
    const AtaAttribute* a = ataAttribute(id);
    return a ? a->name : "Attribute " + std::to_string(id);
}

std::uint64_t ataFigure(int id, std::uint64_t raw) {
    const AtaAttribute* a = ataAttribute(id);
    return raw & (a ? a->figure : RAW48);
}

std::optional<long long> celsiusOfKelvin(double kelvin) {
    return talvix::support::checkedInteger<long long>(std::round(kelvin - 273.15));
}

void addAtaFigures(Json& entry, int id, std::optional<std::uint64_t> raw) {
    entry[members::number] = ataAttributeNumber(id);
    if (raw) entry[members::value] = ataFigure(id, *raw);
}

} // namespace kyr
