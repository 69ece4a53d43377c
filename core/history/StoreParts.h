// What the parts of the history store share: the class of the open store, whose members the
// Store*.cpp files define each by its job, the constants more than one of them needs, and the
// codecs of the bytes the store keeps.
#pragma once

#include "history/HistoryStore.h"
#include "history/StoreStatement.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kyr::store {

// 4: the report's table with named columns of bytes and its chart with the counts; 3 had each
// disk's report in two rows, its summary (written each hour) and its table (each day), 2 had
// them in one, and 1 none: each is made 4 by making the reports anew.
constexpr int SCHEMA_VERSION = 4;
constexpr int APPLICATION_ID = 0x54766848; // "TvhH": this program's store
constexpr UnixTime HOUR = 3600, DAY = 86400;
constexpr UnixTime EVERY_SAMPLE = 30 * DAY;
constexpr const char* BUSY_NOTE = "the store was busy: this run's sample was skipped";

// The hours a disk in standby gave no sample in. A table beside the others, made by the first
// run that has one to keep: a store of this version without it is whole, and a run of an
// earlier program passes it over (its thinning drops it as not its own, which loses only these
// notes). Kept for the last 30 days.
constexpr const char* SKIPPED_SCHEMA =
    "CREATE TABLE IF NOT EXISTS skipped(disk INTEGER NOT NULL, hour INTEGER NOT NULL, "
    "time INTEGER NOT NULL, PRIMARY KEY(disk, hour)) WITHOUT ROWID;";

constexpr const char* SAMPLE_COLUMNS =
    "time, verdict, temperature, percentage_used, data_units_written, data_units_read, "
    "media_errors, unsafe_shutdowns, power_on_hours, ata";

// The codecs of the bytes the store keeps (StoreCodec.cpp).
std::string ataBytes(const std::vector<AtaFigure>& ata);
std::vector<AtaFigure> ataFigures(std::string_view bytes);
std::string columnsBytes(const std::vector<DailyTable::Column>& columns);
std::string pointsBytes(const std::vector<ChartSample>& points);
std::optional<DailyTable> tableFrom(std::string_view columns, std::string rows,
                                    std::string_view points);

// A sample as read from its row, its attributes still in their bytes: a run decodes them after
// it let go of the store.
struct StoredSample {
    DiskSample sample;
    std::string ata;
    DiskSample decoded() && {
        sample.ata = ataFigures(ata);
        return std::move(sample);
    }
};

// The names of the store's files (StoreSchema.cpp); compactTime: "20261226T040000".
std::string compactTime(UnixTime time);
std::string folderOf(const std::string& path);
std::string fileName(const std::string& path);

class HistoryStore : public RunHistory {
  public:
    HistoryStore(std::string file, UnixTime now, HistoryMode mode, std::string why);

    // The store's bounds kept after the run's own write, when the core lets go of the store
    // once its document is out: the thinning (once a day) is nobody's wait. Where it cannot be
    // done now (another run holds the store), a later run does it. Not after a run that gave up
    // on the store: that run leaves it as it is.
    ~HistoryStore() override;

    // How the run lets go of the store (its shared_ptr's deleter): on the store's own thread,
    // where it did any work, waited for within the core's time only, and not at all where the
    // store did not answer in this run.
    static void letGo(HistoryStore* store);

    // The store opened and every disk's report read in one go, once: the run does it beside the
    // disks' own reading, and the disks' runs then take their reports, and decode them, without
    // waiting on each other for the store.
    void prepare() override;

    std::optional<DiskPast> past(const DiskIdentity& disk, UnixTime now) override;

    std::vector<DiskSample> days(const DiskIdentity& disk, UnixTime before) override;

    void add(const DiskIdentity& disk, const DiskSample& sample) override;

    void keep(const DiskIdentity& disk, const DiskPast& summary) override;

    void skip(const DiskIdentity& disk, UnixTime now) override;

    SkippedHours skipped(const DiskIdentity& disk, UnixTime now) override;

    void newLife(const DiskIdentity& disk, double hoursBefore, double hoursNow) override;

    UnixTime now() const override { return now_; }

    void finish() override;

    std::string file() const override { return file_; }

    std::string note() const override;

    std::vector<std::string> csv(const DiskIdentity& disk);

  private:
    using Clock = std::chrono::steady_clock;

    // Every step of the store's work is done in turn on a thread of the store's own, started at
    // the first need of it with the store's open: the run waits for each step until the
    // store's time is up (a store on a mount that does not answer), then goes on without it and
    // asks nothing more of it; the thread ends, letting go of the store, when it may.
    struct Steps {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> queued;
        std::uint64_t asked = 0, done = 0;
        bool started = false, ended = false;
    };
    static void serve(const std::shared_ptr<Steps>& steps);
    // Gives the store's thread the step, done under mutex_ and only while the run has not given
    // up on the store; its number, for awaited().
    std::uint64_t ask(std::function<void()> step);
    // Whether the store's thread did the step by `by`; else the store is taken as stalled.
    bool awaited(std::uint64_t step, Clock::time_point by);
    bool done(std::function<void()> step, Clock::time_point by) {
        return awaited(ask(std::move(step)), by);
    }
    // The time of a step the run asks once its disks are read: the rest of the store's time,
    // and a little at least, for a run whose disks took the time up.
    Clock::time_point afterDisks() const;

    struct Pending {
        DiskIdentity disk;
        DiskSample sample;
    };
    struct Report {
        DiskIdentity disk;
        DiskPast summary;
    };

    // finish()'s step, on the store's thread.
    void finishNow();

    // The disk's past from its samples: where it has no report, or its report cannot be read.
    std::optional<DiskPast> fromSamples(long long id, UnixTime now);

    // The disk's earliest sample from `from` to now; by the hour, the table's own order, which
    // the times follow.
    std::optional<StoredSample> earliest(long long id, UnixTime now, UnixTime from);

    // The warmest sample of the disk's last 30 days, and when it was taken (the later of two
    // alike); none where none of them has a temperature.
    void monthWarmest(long long id, UnixTime now, DiskPast& p);

    // The disk's samples where `where` holds (of ?2), by the hour, the table's own order, which
    // the times follow.
    std::vector<DiskSample> samplesOf(long long id, const char* where, UnixTime time);

    // The disk's report as the last run that took a sample kept it, where that is all there is
    // before now (no clock set back behind it): its row's bytes, decoded once the store is let go.
    struct StoredReport {
        DiskPast past;
        std::string columns, rows, points;
        StoredSample first, newest;
        std::optional<StoredSample> monthStart;

        // None where the table's bytes are not whole.
        std::optional<DiskPast> decoded() && {
            auto table = tableFrom(columns, std::move(rows), points);
            if (!table) return std::nullopt;
            past.table = std::move(*table);
            past.first = std::move(first).decoded();
            past.newest = std::move(newest).decoded();
            if (monthStart) past.monthStart = std::move(*monthStart).decoded();
            return std::move(past);
        }
    };

    // The reports of the disks seen in the last 30 days, by identity; none where there are no
    // reports of this version or the store is gone.
    std::map<std::string, StoredReport> storedReports(UnixTime now);

    // Once a day, as the store is let go after the document, the whole store is checked, so
    // that damage no run's reading meets is found within a day. Damage found is mended there
    // and then, and the next run's document says what became of it.
    void checkDaily();

    void close();

    // Ends the read of every statement kept: a statement left on a row keeps its read
    // transaction, which would hold the store's log from being folded in and make this
    // connection's next write fail at once when another run wrote meanwhile.
    void releaseStatements();
    struct Released {
        HistoryStore& store;
        explicit Released(HistoryStore& s) : store(s) {}
        ~Released() { store.releaseStatements(); }
        Released(const Released&) = delete;
        Released& operator=(const Released&) = delete;
    };

    // The statement of this text, made once a connection: a run asks each of its disks the same.
    Statement& cached(const std::string& sql);

    bool exec(const char* sql);

    // A step's result for a read: a row, or none; a damaged store is marked so, for the run's
    // end to mend it, and one the file system fails is marked so, for the run to leave it be.
    bool read(int rc);

    std::optional<long long> diskId(const DiskIdentity& disk);

    void open() { openStore(true); }

    // Opens the store, made where it is missing. One not ours or damaged is moved aside and a
    // new one started, once only (`mayMove`); a fault of the file system leaves it as it is.
    void openStore(bool mayMove);

    void configure();

    // The store's file read as it is, its log passed over (which only a reader may do).
    void readAsItIsOnly();

    // file:…?immutable=1, for SQLite to read a file that nothing can change.
    static std::string immutableUri(const std::string& path);

    void cannotOpen(int rc);

    // Whether the log beside the store is another database's: of another page size, or with
    // the first page of a database that is not this program's.
    bool foreignLog() const;

    // Whether the log beside the store is an older one of its own (put back by a restore): the
    // count of the store's writes, which each write of a run adds to, is lower with the log
    // than in the store's file alone.
    bool staleLog();
    static long long writes(sqlite3* db);
    bool staleChecked_ = false;

    // What a result code says of the store: busy (another run holds it), a fault of the file
    // system (full, read-only, not to be opened, no permission), which never moves the store
    // aside, or damage.
    enum class Fault { None, Busy, Io, Damage };
    struct Problem {
        Fault fault = Fault::None;
        std::string why;
    };
    Problem problemOf(int rc);
    Problem lastProblem() { return problemOf(sqlite3_errcode(db_)); }

    // The system's own words for an I/O fault where it gave any, else SQLite's.
    std::string cause(int rc);

    static std::string ioNote(const char* what, const std::string& why);

    struct Header {
        int application = 0, version = 0, tables = 0;
        bool empty() const { return application == 0 && tables == 0; }
    };
    // The store's header and whether it has tables, in the transaction the caller holds.
    int readHeader(Header& h);

    // None where the store is ours and of this version (made anew where it is empty), else the
    // problem. Read in one transaction, and made in the one that found it empty: a store
    // another core is making is seen made or not at all, never as another program's.
    Problem checkSchema();

    Problem addReports();

    // Runs `work` in a transaction that takes the store at once, and commits it where it did
    // all; none, or the problem, and nothing of it kept.
    template <typename Work> Problem transaction(const Work& work) {
        if (!exec("BEGIN IMMEDIATE")) return lastProblem();
        if (work() && exec("COMMIT")) return {};
        Problem problem = lastProblem();
        if (problem.fault == Fault::None) problem = {Fault::Damage, "damaged"};
        exec("ROLLBACK");
        return problem;
    }

    // Renames the store (with what SQLite keeps beside it) out of the way, with the time in its
    // name, and starts a new one with every sample that could be read of it; the note says so.
    // A few such copies are kept, the oldest going.
    bool moveAside(const std::string& why);

    // Room for one more copy among the few kept: the oldest go.
    void dropOldCopies();

    struct Salvaged {
        bool ours = false;
        long long kept = 0;
        long long known = -1; // how many the damaged store held, where that could be read
    };

    // Copies into the new, empty store every disk and sample that can be read of the damaged
    // one at `from`, stepping over the pages that cannot; its reports are made anew by the next
    // runs.
    Salvaged salvage(const std::string& from);

    bool copyInto(sqlite3* old, Salvaged& out);

    static void bindColumn(Statement& to, int at, const Statement& from, int column);

    void write();

    // The disks that began a new life: their samples so far kept apart under an identity of
    // their own, so that this run's sample starts the new one.
    bool retireLives();

    // The samples of a clock that was ahead, of the disks this run found them of; the note says
    // how many, and from when.
    bool dropAhead();

    // The disks' reports as this run leaves them, but where another core wrote to the store
    // since it was opened (two runs at once, around an hour's turn): a report whose count is not
    // the store's is not kept, and the next run counts the disk's samples anew.
    bool writeReports(const std::vector<std::string>& lost);

    // The hours this run skipped disks in standby in, their table made where it is missing.
    bool writeSkipped();

    // Drops the notes of skipped hours before `fromHour`, and those of disks gone; in the
    // caller's transaction.
    bool thinSkipped(long long fromHour);
    // What PRAGMA data_version says: another connection's commit changes it.
    long long dataVersion();

    std::string failure();

    // Once a day (and after the clock went back): one sample a day before the last 30 days,
    // none older than two years; then, should ever more disks than it is made for have
    // filled it, what is not this program's goes, then the samples of the disks seen longest
    // ago, until the store is within its size. The disks' reports are counted anew: the
    // samples their tables show stay. In steps that each commit, within a bound of time: a
    // store of any size heals over a few runs, each going on where the last stopped, and the
    // mark moves only once all is done.
    void keepBounds();

    // What the run committed made lasting, now that the document is out: the log synced and
    // folded into the store, then begun anew by a small write, so that the next run's commit
    // adds to it and syncs nothing before its document.
    void settle();

    std::size_t usedBytes();

    const std::string file_;
    const UnixTime now_;
    const HistoryMode mode_;
    mutable std::mutex mutex_;
    // The queue of what finish() writes, apart: a disk's run adds to it while another reads.
    std::mutex queued_;
    sqlite3* db_ = nullptr;
    bool finished_ = false;
    const char* damaged_ = nullptr;
    // Why the file system failed a read of the store; the run then leaves it as it is.
    std::string io_;
    std::string note_;
    std::vector<Pending> pending_;
    std::vector<Report> reports_;
    // The disks this run skipped, in standby.
    std::vector<DiskIdentity> skips_;
    // The store's data_version as this run opened it.
    long long openedVersion_ = -1;
    // This run's samples are in: the bounds are kept as the store is let go.
    bool wrote_ = false;
    // Disks with samples of a clock that was ahead, which this run drops.
    std::vector<long long> ahead_;
    std::string aheadNote_;
    // Disks that began a new life in this run.
    std::vector<std::string> lives_;
    std::string livesNote_;
    // Set before the store is opened, and only then.
    std::string foreignNote_;
    // The store was moved aside in this run.
    bool moved_ = false;
    // What became of the store after the last run's document, for this one to say.
    std::string earlierNote_;
    // The store's reports are of this version: else every disk's past is read from its samples.
    bool reports_ok_ = true;
    // No store to open: its steps are done on the run's threads, and touch no file.
    const bool absent_;
    const Clock::time_point answerBy_;
    const std::shared_ptr<Steps> steps_ = std::make_shared<Steps>();
    // The store did not answer in time: nothing more is asked of it in this run.
    std::atomic<bool> stalled_ = false;
    // Read once, by the step the first disk's past() asks for; then only read.
    std::once_flag readReports_;
    std::uint64_t reportsStep_ = 0;
    std::map<std::string, StoredReport> reports_read_;
    // A handful: a list will do.
    std::vector<std::pair<std::string, std::unique_ptr<Statement>>> statements_;
};

} // namespace kyr::store
