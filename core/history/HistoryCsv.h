// A disk's samples as CSV lines that open in a spreadsheet: every sample with every figure for a
// user at a terminal, or the report's smaller table of one row a day, kept from run to run so that
// a run adds its row to it rather than drawing it anew.
#pragma once

#include "history/History.h"

#include <string>
#include <vector>

namespace kyr {

// Every sample with a column for each figure any sample has: the lines, header first, oldest
// first; empty where there is no sample. `samples` are in the order of their times.
std::vector<std::string> historyCsvLines(const std::vector<DiskSample>& samples);

// The last sample of each day (UTC), oldest first, from samples in the order of their times.
std::vector<DiskSample> lastOfEachDay(const std::vector<DiskSample>& samples);

// The table of `days` (oldest first, one a day); where `newest` is given, a figure in which it
// differs from the days is a column too, so that it fits.
DailyTable dailyTable(const std::vector<DiskSample>& days, const DiskSample* newest = nullptr);
// Whether the sample can be a row of the table as it is: in every figure the table does not
// show, it has the table's value.
bool fitsTable(const DailyTable& table, const DiskSample& sample);
// Adds the sample as the table's last row where it fits; false, and the table as it was, where
// it does not.
bool addRow(DailyTable& table, const DiskSample& sample);
// Drops the rows of samples older than `time`.
void dropRowsBefore(DailyTable& table, UnixTime time);

// The latest time a table's point may bear: the end of the year 9999, the last an ISO 8601 date
// of four digits names.
inline constexpr UnixTime LATEST_TIME = 253402300799;

// A table as this program writes it: a row a point, each of as many fields as shown columns,
// each point's time between 1970 and LATEST_TIME, in order. One read from a damaged or foreign
// store may be none of these.
bool wellFormed(const DailyTable& table);

// The report's lines of a disk's history: its CSV of one row a day and its chart (none where the
// chart has too few samples).
struct HistoryLines {
    std::vector<std::string> csv, svg;
};
// The table with `newest` as its last row; `newest` fits it (fitsTable), or the table has no
// row. The chart reads the sector counts as the verdict reads the disk's `facts`, under `title`.
HistoryLines historyLines(const DailyTable& table, const DiskSample& newest, const DiskFacts& facts,
                          const std::string& title);

} // namespace kyr
