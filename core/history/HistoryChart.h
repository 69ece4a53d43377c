// A small chart of a disk's history as SVG lines: temperature and percentage used over time on
// their scales, and below them the counts the verdict reads (sectors, media errors) on theirs,
// under a title that names the disk and its verdict. Drawn here, with no library, so that a
// copied-out file opens in any browser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kyr {

struct ChartSample {
    ChartSample() = default;
    // A point of the figures a disk has, the counts left out where it has none of them.
    ChartSample(int64_t at, std::optional<double> celsius, std::optional<double> used,
                std::optional<double> reallocatedSectors = {},
                std::optional<double> pendingSectors = {},
                std::optional<double> uncorrectableSectors = {},
                std::optional<double> mediaErrorCount = {})
        : time(at), temperature(celsius), percentageUsed(used), reallocated(reallocatedSectors),
          pending(pendingSectors), uncorrectable(uncorrectableSectors),
          mediaErrors(mediaErrorCount) {}

    int64_t time = 0;                     // seconds since 1970, UTC
    std::optional<double> temperature;    // °C
    std::optional<double> percentageUsed; // NVMe percentage used
    // The counts the verdict reads: sectors of ATA 05, C5, C6, and the NVMe log's media errors.
    std::optional<double> reallocated, pending, uncorrectable, mediaErrors;
};

// The chart's lines, or none where fewer than two samples at different times carry a figure.
// Samples may come in any order; only ASCII is written (°C, "→" and any other character of the
// title as character references), so the file reads alike in UTF-8 and in any ANSI code page.
std::vector<std::string> historyChart(std::vector<ChartSample> samples,
                                      const std::string& title = {});

} // namespace kyr
