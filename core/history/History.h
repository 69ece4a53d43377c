// The disk history: what each run read of a disk's figures that can change, kept per disk so
// that the document can say what changed since (`changes`) and the verdict can weigh counts that
// grow. The store itself is behind DiskHistory (HistoryStore.h); this part is portable and
// needs no database.
#pragma once

#include "history/HistoryChart.h"
#include "verdict/Verdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kyr {

// Seconds since 1970, UTC.
using UnixTime = std::int64_t;

// The days of samples the store keeps.
constexpr UnixTime HISTORY_DAYS_KEPT = 2 * 365;

// The core's clock: TALVIX_NOW (seconds since 1970, for tests) where it is set, else the system's.
UnixTime historyNow();

// "2026-11-02T10:00:00Z"
std::string isoTime(UnixTime time);

// A disk is its WWN where known, else its model and serial: never the port or the index it
// hangs on. A disk without a serial has no identity, and no history.
struct DiskIdentity {
    std::string key;
    std::string model, serial;
};
std::optional<DiskIdentity> diskIdentity(const Json& disk);

struct AtaFigure {
    int id = 0;
    std::optional<int> value;
    std::optional<std::uint64_t> raw;
};

// What a run records of a disk.
struct DiskSample {
    UnixTime time = 0;
    std::string verdict;
    std::optional<double> temperature;
    std::vector<AtaFigure> ata;
    // The NVMe health log's.
    std::optional<double> percentageUsed, dataUnitsWritten, dataUnitsRead, mediaErrors,
        unsafeShutdowns, powerOnHours;
};

// The sample of this run, from what the core read of the disk (its object with its "nvme" log,
// and the facts the verdict reads).
DiskSample diskSample(UnixTime now, const Json& disk, const DiskFacts& facts);

// The report's table of one row a day (the day's last sample) for the days before the newest
// sample's, and of the figures only those that are not the same in every row. Kept by the store
// from run to run, so that a run adds a row to it rather than drawing it anew (HistoryCsv.h). A
// figure once shown stays a column: a row added later never takes one away.
struct DailyTable {
    struct Column {
        int key = 0;       // the figure, in HistoryCsv.cpp's order: time, verdict, temperature, ...
        bool shown = true; // else every row has `value` in it
        std::string value;
    };
    std::vector<Column> columns;     // in the order of their keys
    std::string rows;                // the rows' shown fields as CSV, each line ended by '\n'
    std::vector<ChartSample> points; // the chart's point of each row
};

// What the store holds of a disk from before now (samples stamped later are of a clock that was
// wrong then, and not read).
struct DiskPast {
    // None where the disk's samples are all later than now; `first` is then empty.
    long long samples = 0;
    DiskSample first;
    // The earliest sample of the last 30 days, where there is one.
    std::optional<DiskSample> monthStart;
    std::optional<double> temperatureMax, monthTemperatureMax;
    // When the warmest sample of the last 30 days was taken: until it ages out of them, a new
    // sample only has to be compared with it.
    UnixTime monthTemperatureMaxTime = 0;
    // The newest sample's time: a run in the same hour, or before it, takes no sample.
    UnixTime last = 0;
    // Where the store kept the disk's report: its table of the days before the newest sample's,
    // and that sample.
    std::optional<DailyTable> table;
    std::optional<DiskSample> newest;
    // Where it did not: the last sample of each day, oldest first.
    std::vector<DiskSample> days;
    // What the store kept is all there is before now: the summary of a run may be kept.
    bool whole = false;
};

// The hours a disk gave no sample in because it was in standby: how many, and the last run's time.
struct SkippedHours {
    long long hours = 0;
    UnixTime last = 0;
};

class DiskHistory {
  public:
    virtual ~DiskHistory() = default;
    // The disk's history; none where it has no sample at all.
    virtual std::optional<DiskPast> past(const DiskIdentity& disk, UnixTime now) = 0;
    // Keeps this run's sample of the disk, for the store to write at the run's end.
    virtual void add(const DiskIdentity& disk, const DiskSample& sample) = 0;
    // The last sample of each day of those older than `before`, oldest first.
    virtual std::vector<DiskSample> days(const DiskIdentity& /*disk*/, UnixTime /*before*/) {
        return {};
    }
    // Keeps what the next runs ask of the disk, as this run leaves it, so that they read it in
    // one row: the summary, and its table where `table` is set (where it changed).
    virtual void keep(const DiskIdentity& /*disk*/, const DiskPast& /*summary*/) {}
    // The disk began a new life (another disk of the same model and serial, its power-on hours
    // gone far back): its samples so far are kept apart, and this run's start the new life's.
    virtual void newLife(const DiskIdentity& /*disk*/, double /*hoursBefore*/,
                         double /*hoursNow*/) {}
    // Notes that the disk gave no sample this hour: it was in standby, and is not woken for one.
    virtual void skip(const DiskIdentity& /*disk*/, UnixTime /*now*/) {}
    // The hours of the last 30 days the disk was skipped in and has no sample of.
    virtual SkippedHours skipped(const DiskIdentity& /*disk*/, UnixTime /*now*/) { return {}; }
    // The counts the user accepted of the disk (the watch's record, watch/Acceptance.h).
    virtual std::vector<AcceptedCount> accepted(const DiskIdentity& /*disk*/) { return {}; }
    // Hears the facts the disk was judged on, this run's (the watch reads its counts).
    virtual void judged(const DiskIdentity& /*disk*/, const DiskFacts& /*facts*/) {}
    virtual UnixTime now() const = 0;
};

// A run's history: the store as one owner that serialises the run's threads, with what the
// document says of it.
class RunHistory : public DiskHistory {
  public:
    // Makes ready what the disks will ask, ahead of them: the run calls it beside their reading.
    virtual void prepare() {}
    // Writes the run's samples; past() and add() do nothing after it.
    virtual void finish() = 0;
    // The store's full path; empty where there is none.
    virtual std::string file() const = 0;
    // What happened to the store in this run, only when something did.
    virtual std::string note() const = 0;
};

// While one lives, the disks judged on its thread are judged with, and recorded in, history.
class HistoryScope {
  public:
    explicit HistoryScope(DiskHistory* history);
    ~HistoryScope();
    HistoryScope(const HistoryScope&) = delete;
    HistoryScope& operator=(const HistoryScope&) = delete;

  private:
    DiskHistory* previous_;
};

// The verdict (addVerdict) with what the thread's history adds: the growth of the sector counts
// for the rules, the disk's "changes" with its "history" in words ("160 samples since 14 Dec
// 2026, 09:00 UTC"), and this run's sample. Without a history, addVerdict.
void judgeAndRecord(Json& disk, DiskFacts facts);

// Why a disk judged with a store that worked shows no history, after its name: "has no serial
// number", "is in standby", "has its first sample from this run"; empty where it shows one
// (`changes`). addHistoryGap gives the disk the same as its own "history" ("none: the disk has
// no serial number to know it by").
std::string historyGap(const Json& disk);
void addHistoryGap(Json& disk);

// "14 Dec 2026, 09:00 UTC"
std::string readableTime(UnixTime time);

} // namespace kyr
