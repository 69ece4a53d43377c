// A disk's samples as CSV lines that open in a spreadsheet: every sample with every figure for a
// user at a terminal, or the report's smaller table of one row a day.
#pragma once

#include "History.h"

#include <string>
#include <vector>

namespace kyr {

enum class CsvRows {
    Every, // every sample, a column for each figure any sample has
    Daily, // the day's last sample, and only the figures that are not the same in every row
};

// The lines, header first, oldest first; empty where there is no sample. `samples` are in the
// order of their times.
std::vector<std::string> historyCsvLines(const std::vector<DiskSample>& samples, CsvRows rows);

// The last sample of each day (UTC), oldest first, from samples in the order of their times.
std::vector<DiskSample> lastOfEachDay(const std::vector<DiskSample>& samples);

// The report's lines of a disk's history: its CSV of one row a day and its chart (none where
// the chart has too few samples).
struct HistoryLines {
    std::vector<std::string> csv, svg;
};
HistoryLines historyLines(const std::vector<DiskSample>& days);

} // namespace kyr
