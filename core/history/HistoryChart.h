// A small chart of a disk's history, temperature and percentage used over time, as SVG lines:
// drawn here, with no library, so that a copied-out file opens in any browser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kyr {

struct ChartSample {
    int64_t time = 0;                     // seconds since 1970, UTC
    std::optional<double> temperature;    // °C
    std::optional<double> percentageUsed; // NVMe percentage used
};

// The chart's lines, or none where fewer than two samples at different times carry a figure.
// Samples may come in any order; only ASCII is written (°C as a character reference), so the
// file reads alike in UTF-8 and in any ANSI code page.
std::vector<std::string> historyChart(std::vector<ChartSample> samples);

} // namespace kyr
