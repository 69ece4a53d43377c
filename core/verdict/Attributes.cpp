#include "verdict/Attributes.h"

#include <cstdio>
#include <utility>

namespace kyr {

namespace {

constexpr std::pair<int, const char*> ATTRIBUTE_NAMES[] = {
    {1, "Raw Read Error Rate"},
    {2, "Throughput Performance"},
    {3, "Spin-Up Time"},
    {4, "Start/Stop Count"},
    {5, "Reallocated Sectors Count"},
    {7, "Seek Error Rate"},
    {8, "Seek Time Performance"},
    {9, "Power-On Hours"},
    {10, "Spin Retry Count"},
    {11, "Calibration Retry Count"},
    {12, "Power Cycle Count"},
    {170, "Available Reserved Space"},
    {171, "Program Fail Count"},
    {172, "Erase Fail Count"},
    {173, "Wear Leveling Count"},
    {174, "Unexpected Power Loss Count"},
    {177, "Wear Range Delta"},
    {183, "SATA Downshift Error Count"},
    {184, "End-to-End Error"},
    {187, "Reported Uncorrectable Errors"},
    {188, "Command Timeout"},
    {189, "High Fly Writes"},
    {190, "Airflow Temperature"},
    {191, "G-Sense Error Rate"},
    {192, "Power-off Retract Count"},
    {193, "Load Cycle Count"},
    {194, "Temperature"},
    {195, "Hardware ECC Recovered"},
    {196, "Reallocation Event Count"},
    {197, "Current Pending Sector Count"},
    {198, "Offline Uncorrectable Sector Count"},
    {199, "UltraDMA CRC Error Count"},
    {200, "Multi-Zone Error Rate"},
    {231, "SSD Life Left"},
    {233, "Media Wearout Indicator"},
    {240, "Head Flying Hours"},
    {241, "Total LBAs Written"},
    {242, "Total LBAs Read"},
};

} // namespace

std::string ataAttributeNumber(int id) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(id & 0xFF));
    return text;
}

std::string ataAttributeName(int id) {
    for (const auto& [known, name] : ATTRIBUTE_NAMES)
        if (known == id) return name;
    return "Attribute " + std::to_string(id);
}

} // namespace kyr
