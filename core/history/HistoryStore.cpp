#include "history/HistoryStore.h"
#include "history/HistoryCsv.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

namespace kyr {

namespace {

// 4: the report's table with named columns of bytes and its chart with the counts; 3 had each
// disk's report in two rows, its summary (written each hour) and its table (each day), 2 had
// them in one, and 1 none: each is made 4 by making the reports anew.
constexpr int SCHEMA_VERSION = 4;
constexpr int APPLICATION_ID = 0x54766848; // "TvhH": this program's store
// A store another run holds is waited for this long at most: well inside the run's deadline.
constexpr int BUSY_WAIT_MS = 200;
constexpr UnixTime HOUR = 3600, DAY = 86400;
constexpr UnixTime EVERY_SAMPLE = 30 * DAY, KEPT = 2 * 365 * DAY;
// Copies of damaged stores kept beside the store, the newest.
constexpr size_t DAMAGED_COPIES_KEPT = 3;
// The longest path SQLite's own file layer opens, its end included.
constexpr size_t SQLITE_LONGEST_PATH = 512;
// The log beside the store is let grow this far only (another program holding the store open
// keeps it from being folded in): past it, a run takes no sample.
constexpr unsigned long long LOG_LIMIT = 4u << 20;
// How long a run waits for the store to be opened: within the run's own time, for its
// document to come on time where the store is on a mount that does not answer.
constexpr std::chrono::milliseconds STORE_ANSWER{1500};
// The disks' kept counts made the store's again, in the step of the thinning that changed them:
// a run killed between steps leaves no report counting samples that are gone.
constexpr const char* RECOUNT =
    "DELETE FROM report WHERE NOT EXISTS (SELECT 1 FROM sample WHERE sample.disk = report.disk);"
    "UPDATE report SET (samples, first_hour, temperature_max) = (SELECT count(*), min(hour), "
    "max(temperature) FROM sample INDEXED BY sample_times WHERE disk = report.disk)";
// The thinning's time after a run's document, and its step: the hours of a week of samples.
constexpr std::chrono::milliseconds THINNING_TIME{300};
constexpr long long THINNING_STEP = 7 * 24;
// Samples up to this long before now make the later ones a clock's that was ahead.
constexpr UnixTime AHEAD_SEEN = 36 * HOUR;
constexpr const char* BUSY_NOTE = "the store was busy: this run's sample was skipped";

// Where the last 30 days begin: at the start of an hour, so that every run within an hour reads
// the same ones.
UnixTime monthFrom(UnixTime now) {
    return (now - EVERY_SAMPLE) / HOUR * HOUR;
}

constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS disk(id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE, "
    "model TEXT NOT NULL, serial TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sample(disk INTEGER NOT NULL, hour INTEGER NOT NULL, "
    "time INTEGER NOT NULL, verdict TEXT, temperature REAL, percentage_used REAL, "
    "data_units_written REAL, data_units_read REAL, media_errors REAL, unsafe_shutdowns REAL, "
    "power_on_hours REAL, ata BLOB, PRIMARY KEY(disk, hour)) WITHOUT ROWID;"
    // What a run asks of each disk's samples, without reading their attributes.
    "CREATE INDEX IF NOT EXISTS sample_times ON sample(disk, hour, time, temperature);"
    "CREATE TABLE IF NOT EXISTS kept(key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;";

// What each run asks of a disk, as the last run that took its sample left it: its summary, and
// the report's table of the days before the newest sample's (DailyTable), which changes once a
// day and so has a row of its own.
constexpr const char* REPORT_SCHEMA =
    "DROP TABLE IF EXISTS report; DROP TABLE IF EXISTS report_days;"
    "CREATE TABLE report(disk INTEGER PRIMARY KEY, last INTEGER NOT NULL, "
    "samples INTEGER NOT NULL, first_hour INTEGER NOT NULL, month_hour INTEGER, "
    "temperature_max REAL, month_temperature_max REAL, month_max_hour INTEGER);"
    "CREATE TABLE report_days(disk INTEGER PRIMARY KEY, columns BLOB NOT NULL, "
    "rows TEXT NOT NULL, points BLOB NOT NULL);";

constexpr const char* SAMPLE_COLUMNS =
    "time, verdict, temperature, percentage_used, data_units_written, data_units_read, "
    "media_errors, unsafe_shutdowns, power_on_hours, ata";

// A statement, finalised when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // Ends its read and forgets its values, to be run again.
    void again() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    Statement& bind(int i, long long v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& blob(int i, const std::string& v) {
        sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, const std::optional<double>& v) {
        if (v)
            sqlite3_bind_double(stmt_, i, *v);
        else
            sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the error.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    long long integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::optional<double> real(int column) const {
        if (null(column)) return std::nullopt;
        // No figure is infinite or not a number: such a value is none.
        const double v = sqlite3_column_double(stmt_, column);
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    std::string_view blob(int column) const {
        const void* b = sqlite3_column_blob(stmt_, column);
        return b ? std::string_view(static_cast<const char*>(b),
                                    static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string_view();
    }
    std::string text(int column) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A number in 7-bit groups, lowest first, each but the last with its top bit set.
void putNumber(std::string& out, std::uint64_t n) {
    do {
        out += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
        n >>= 7;
    } while (n != 0);
}

// Reads a number putNumber wrote at `at`, moving past it.
bool getNumber(std::string_view bytes, size_t& at, std::uint64_t& n) {
    n = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size()) return false;
        const auto b = static_cast<unsigned char>(bytes[at++]);
        n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The attributes in a few bytes each: the id, a byte that says which values follow (1: the
// normalised value, 2: the raw value), the normalised value as a byte, the raw value as
// putNumber writes it.
std::string ataBytes(const std::vector<AtaFigure>& ata) {
    std::string out;
    for (const AtaFigure& a : ata) {
        const bool value = a.value && *a.value >= 0 && *a.value <= 255;
        out += static_cast<char>(a.id & 0xFF);
        out += static_cast<char>((value ? 1 : 0) | (a.raw ? 2 : 0));
        if (value) out += static_cast<char>(*a.value);
        if (a.raw) putNumber(out, *a.raw);
    }
    return out;
}

// Reads what ataBytes wrote; stops at the first attribute that does not fit what is left.
std::vector<AtaFigure> ataFigures(std::string_view bytes) {
    std::vector<AtaFigure> ata;
    size_t i = 0;
    const auto byte = [&](unsigned& b) {
        if (i >= bytes.size()) return false;
        b = static_cast<unsigned char>(bytes[i++]);
        return true;
    };
    unsigned id = 0, which = 0, b = 0;
    while (byte(id) && byte(which)) {
        AtaFigure a;
        a.id = static_cast<int>(id);
        if (which & 1) {
            if (!byte(b)) break;
            a.value = static_cast<int>(b);
        }
        if (which & 2) {
            std::uint64_t raw = 0;
            if (!getNumber(bytes, i, raw)) break;
            a.raw = raw;
        }
        ata.push_back(a);
    }
    return ata;
}

// The sample's columns of the table under another name.
std::string columnsOf(const char* table) {
    std::string out, name;
    for (const char* c = SAMPLE_COLUMNS;; ++c) {
        if (*c == ',' || *c == '\0') {
            out += (out.empty() ? "" : ", ") + std::string(table) + "." + name;
            name.clear();
            if (*c == '\0') break;
        } else if (*c != ' ') {
            name += *c;
        }
    }
    return out;
}

// The table's columns: each its key, whether it is shown, and the length and bytes of the value
// every row has.
std::string columnsBytes(const std::vector<DailyTable::Column>& columns) {
    std::string out;
    for (const DailyTable::Column& c : columns) {
        putNumber(out, static_cast<std::uint64_t>(c.key));
        out += static_cast<char>(c.shown ? 1 : 0);
        putNumber(out, c.value.size());
        out += c.value;
    }
    return out;
}

// The chart's figures, each by its bit in a point's byte of which follow.
constexpr std::optional<double> ChartSample::*POINT_FIGURES[] = {
    &ChartSample::temperature, &ChartSample::percentageUsed, &ChartSample::reallocated,
    &ChartSample::pending,     &ChartSample::uncorrectable,  &ChartSample::mediaErrors};

// The chart's points: each its time, which figures follow (bit n: POINT_FIGURES[n]) and each as
// its 8 bytes.
std::string pointsBytes(const std::vector<ChartSample>& points) {
    std::string out;
    for (const ChartSample& p : points) {
        putNumber(out, static_cast<std::uint64_t>(p.time));
        unsigned which = 0;
        for (size_t n = 0; n < std::size(POINT_FIGURES); ++n)
            if (p.*POINT_FIGURES[n]) which |= 1u << n;
        out += static_cast<char>(which);
        for (const auto f : POINT_FIGURES)
            if (const auto& v = p.*f) {
                char bytes[sizeof(double)];
                std::memcpy(bytes, &*v, sizeof bytes);
                out.append(bytes, sizeof bytes);
            }
    }
    return out;
}

// Reads what columnsBytes, pointsBytes and the rows wrote; none where they are not whole, or the
// rows are not one a point.
std::optional<DailyTable> tableFrom(std::string_view columns, std::string rows,
                                    std::string_view points) {
    DailyTable t;
    for (size_t i = 0; i < columns.size();) {
        std::uint64_t key = 0, size = 0;
        if (!getNumber(columns, i, key) || key > 1024 || i >= columns.size()) return std::nullopt;
        DailyTable::Column c;
        c.key = static_cast<int>(key);
        c.shown = columns[i++] != 0;
        if (!getNumber(columns, i, size) || size > columns.size() - i) return std::nullopt;
        c.value = std::string(columns.substr(i, size));
        i += size;
        t.columns.push_back(std::move(c));
    }
    for (size_t i = 0; i < points.size();) {
        ChartSample p;
        std::uint64_t time = 0;
        if (!getNumber(points, i, time) || i >= points.size()) return std::nullopt;
        p.time = static_cast<std::int64_t>(time);
        const auto which = static_cast<unsigned char>(points[i++]);
        for (size_t n = 0; n < std::size(POINT_FIGURES); ++n)
            if (which & (1u << n)) {
                if (points.size() - i < sizeof(double)) return std::nullopt;
                double v = 0;
                std::memcpy(&v, points.data() + i, sizeof v);
                i += sizeof v;
                p.*POINT_FIGURES[n] = v;
            }
        t.points.push_back(p);
    }
    if (static_cast<size_t>(std::count(rows.begin(), rows.end(), '\n')) != t.points.size() ||
        (!rows.empty() && rows.back() != '\n'))
        return std::nullopt;
    t.rows = std::move(rows);
    // Times out of range and rows of another width are made anew from the samples.
    if (!wellFormed(t)) return std::nullopt;
    return t;
}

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

StoredSample storedAt(const Statement& s, int first) {
    StoredSample stored;
    DiskSample& d = stored.sample;
    d.time = s.integer(first);
    d.verdict = s.text(first + 1);
    d.temperature = s.real(first + 2);
    d.percentageUsed = s.real(first + 3);
    d.dataUnitsWritten = s.real(first + 4);
    d.dataUnitsRead = s.real(first + 5);
    d.mediaErrors = s.real(first + 6);
    d.unsafeShutdowns = s.real(first + 7);
    d.powerOnHours = s.real(first + 8);
    stored.ata = std::string(s.blob(first + 9));
    return stored;
}

DiskSample sampleAt(const Statement& s, int first) {
    return storedAt(s, first).decoded();
}

// "20261226T040000"
std::string compactTime(UnixTime time) {
    std::string iso = isoTime(time);
    iso.erase(std::remove_if(iso.begin(), iso.end(), [](char c) { return c == '-' || c == ':'; }),
              iso.end());
    if (!iso.empty() && iso.back() == 'Z') iso.pop_back();
    return iso;
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.find_last_of("/\\"));
}

std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class HistoryStore : public RunHistory, public std::enable_shared_from_this<HistoryStore> {
  public:
    HistoryStore(std::string file, UnixTime now, HistoryMode mode, std::string why)
        : file_(std::move(file)), now_(now), mode_(mode),
          answerBy_(std::chrono::steady_clock::now() + STORE_ANSWER) {
        if (file_.empty() || !why.empty()) {
            note_ = "no history: " + why;
            std::call_once(opened_, [] {});
            opening_->done = true;
        }
    }

    // The store's bounds kept after the run's own write, when the core lets go of the store
    // once its document is out: the thinning (once a day) is nobody's wait. Where it cannot be
    // done now (another run holds the store), a later run does it.
    ~HistoryStore() override {
        try {
            if (wrote_ && db_) keepBounds();
            if (db_ && mode_ == HistoryMode::Record) checkDaily();
            if (wrote_ && db_) settle();
        } catch (...) {
        }
        close();
    }

    // The store opened and every disk's report read in one go, once: the run does it beside the
    // disks' own reading, and the disks' runs then take their reports, and decode them, without
    // waiting on each other for the store.
    void prepare() override {
        if (!opened()) return;
        std::call_once(readReports_, [this] { reports_read_ = storedReports(now_); });
    }

    std::optional<DiskPast> past(const DiskIdentity& disk, UnixTime now) override {
        prepare();
        if (!opened()) return std::nullopt;
        if (const auto kept = reports_read_.find(disk.key); kept != reports_read_.end())
            if (auto p = StoredReport(kept->second).decoded()) return p;
        std::lock_guard lock(mutex_);
        if (!db_ || finished_) return std::nullopt;
        const Released released(*this);
        const auto id = diskId(disk);
        if (!id) return std::nullopt;
        return fromSamples(*id, now);
    }

    std::vector<DiskSample> days(const DiskIdentity& disk, UnixTime before) override {
        if (!opened()) return {};
        std::lock_guard lock(mutex_);
        if (!db_ || finished_) return {};
        const Released released(*this);
        const auto id = diskId(disk);
        if (!id) return {};
        return lastOfEachDay(samplesOf(*id, "time < ?2", before));
    }

    void add(const DiskIdentity& disk, const DiskSample& sample) override {
        std::lock_guard lock(queued_);
        if (!finished_ && mode_ == HistoryMode::Record) pending_.push_back({disk, sample});
    }

    void keep(const DiskIdentity& disk, const DiskPast& summary) override {
        std::lock_guard lock(queued_);
        if (!finished_ && mode_ == HistoryMode::Record) reports_.push_back({disk, summary});
    }

    void newLife(const DiskIdentity& disk, double hoursBefore, double hoursNow) override {
        std::lock_guard lock(queued_);
        if (finished_ || mode_ != HistoryMode::Record) return;
        lives_.push_back(disk.key);
        char hours[80];
        std::snprintf(hours, sizeof hours, "%.0f to %.0f", hoursBefore, hoursNow);
        livesNote_ = (livesNote_.empty() ? "" : livesNote_ + "; ") + disk.model + " " +
                     disk.serial + " began a new life (its power-on hours went from " + hours +
                     "): its history starts anew, the earlier samples kept apart";
    }

    UnixTime now() const override { return now_; }

    void finish() override {
        if (!opened()) return;
        std::lock_guard lock(mutex_);
        {
            std::lock_guard queued(queued_);
            if (finished_) return;
            finished_ = true;
        }
        if (db_ && mode_ == HistoryMode::Read && damaged_)
            note_ = "the store is damaged: some of its samples could not be read";
        if (!db_ || mode_ != HistoryMode::Record) return;
        if (!io_.empty()) {
            note_ = ioNote("read", io_);
            return;
        }
        if (damaged_) {
            const std::string why = damaged_;
            if (!moveAside(why)) return;
        }
        if (pending_.empty() && reports_.empty()) return;
        if (historyFileSize(file_ + "-wal") > LOG_LIMIT) {
            note_ = "the store's log is held open by another program: this run's sample was "
                    "skipped";
            return;
        }
        write();
    }

    std::string file() const override { return file_; }

    std::string note() const override {
        if (stalled_)
            return "the store did not answer within " +
                   std::to_string(STORE_ANSWER.count() / 1000.0).substr(0, 3) +
                   " s: this run has no history, and the store is left as it is";
        std::lock_guard lock(mutex_);
        if (!foreignNote_.empty())
            return note_.empty() ? foreignNote_ : foreignNote_ + "; " + note_;
        if (note_.empty() && !earlierNote_.empty()) return "after the last run, " + earlierNote_;
        return note_;
    }

    std::vector<std::string> csv(const DiskIdentity& disk) {
        if (!opened()) return {};
        std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        if (!db_) return lines;
        const Released released(*this);
        const auto id = diskId(disk);
        if (!id) return lines;
        return historyCsvLines(samplesOf(*id, "1", 0));
    }

  private:
    // Opened at the first need of it (the run's own preparation, or a disk's question), on a
    // thread of its own: a store on a mount that does not answer is waited for until the
    // store's time is up, then the run goes on without it, and the thread ends when it may.
    // False where the store did not answer in time.
    bool opened() {
        if (stalled_) return false;
        std::call_once(opened_, [this] {
            // The thread lets go of the store before it says it is open: the store is then let
            // go by the run, never by the thread, unless the run gave up on it.
            std::thread([self = shared_from_this(), state = opening_]() mutable {
                {
                    std::lock_guard lock(self->mutex_);
                    self->open();
                }
                self.reset();
                std::lock_guard done(state->mutex);
                state->done = true;
                state->opened.notify_all();
            }).detach();
        });
        std::unique_lock wait(opening_->mutex);
        if (opening_->opened.wait_until(wait, answerBy_, [this] { return opening_->done; }))
            return !stalled_;
        stalled_ = true;
        return false;
    }

    struct Pending {
        DiskIdentity disk;
        DiskSample sample;
    };
    struct Report {
        DiskIdentity disk;
        DiskPast summary;
    };

    // The disk's past from its samples: where it has no report, or its report cannot be read.
    std::optional<DiskPast> fromSamples(long long id, UnixTime now) {
        DiskPast p;
        p.whole = true;
        {
            // The newest of all, for a clock set back behind it takes no sample; the rest of
            // what is before now only. But where the samples run up to a day and a half before
            // now, it is the later ones that were of a clock that was ahead: those neither keep
            // this run from its sample nor stay.
            Statement& s = cached("SELECT count(CASE WHEN time <= ?2 THEN 1 END), max(time), "
                                  "max(CASE WHEN time <= ?2 THEN temperature END), "
                                  "max(CASE WHEN time <= ?2 THEN time END) "
                                  "FROM sample WHERE disk = ?1");
            s.bind(1, id).bind(2, now);
            if (!read(s.step()) || s.null(1)) return std::nullopt;
            p.samples = s.integer(0);
            p.last = s.integer(1);
            p.temperatureMax = s.real(2);
            if (p.last / HOUR > now / HOUR && !s.null(3) && s.integer(3) >= now - AHEAD_SEEN) {
                p.last = s.integer(3);
                ahead_.push_back(id);
            }
        }
        monthWarmest(id, now, p);
        if (p.samples == 0) return p;
        auto first = earliest(id, now, 0);
        if (!first) return std::nullopt;
        p.first = std::move(*first).decoded();
        if (auto month = earliest(id, now, monthFrom(now)))
            p.monthStart = std::move(*month).decoded();
        // The last of each day, for the report's table and chart.
        p.days = lastOfEachDay(samplesOf(id, "time <= ?2", now));
        return p;
    }

    // The disk's earliest sample from `from` to now; by the hour, the table's own order, which
    // the times follow.
    std::optional<StoredSample> earliest(long long id, UnixTime now, UnixTime from) {
        Statement& s = cached(std::string("SELECT ") + SAMPLE_COLUMNS +
                              " FROM sample WHERE disk = ?1 AND hour >= ?3 / 3600 AND "
                              "time <= ?2 AND time >= ?3 ORDER BY hour LIMIT 1");
        s.bind(1, id).bind(2, now).bind(3, from);
        if (!read(s.step())) return std::nullopt;
        return storedAt(s, 0);
    }

    // The warmest sample of the disk's last 30 days, and when it was taken (the later of two
    // alike); none where none of them has a temperature.
    void monthWarmest(long long id, UnixTime now, DiskPast& p) {
        p.monthTemperatureMax.reset();
        p.monthTemperatureMaxTime = 0;
        Statement& t = cached("SELECT temperature, time FROM sample WHERE disk = ?1 AND "
                              "hour >= ?3 / 3600 AND time <= ?2 AND time >= ?3 AND temperature "
                              "IS NOT NULL ORDER BY temperature DESC, hour DESC LIMIT 1");
        t.bind(1, id).bind(2, now).bind(3, monthFrom(now));
        if (!read(t.step())) return;
        p.monthTemperatureMax = t.real(0);
        p.monthTemperatureMaxTime = t.integer(1);
    }

    // The disk's samples where `where` holds (of ?2), by the hour, the table's own order, which
    // the times follow.
    std::vector<DiskSample> samplesOf(long long id, const char* where, UnixTime time) {
        Statement& s = cached(std::string("SELECT ") + SAMPLE_COLUMNS +
                              " FROM sample WHERE disk = ?1 AND " + where + " ORDER BY hour");
        s.bind(1, id);
        if (std::strchr(where, '?')) s.bind(2, time);
        std::vector<DiskSample> samples;
        for (int rc = s.step(); read(rc); rc = s.step())
            samples.push_back(sampleAt(s, 0));
        return samples;
    }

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
    std::map<std::string, StoredReport> storedReports(UnixTime now) {
        std::map<std::string, StoredReport> out;
        std::lock_guard lock(mutex_);
        if (!db_ || finished_ || !reports_ok_) return out;
        const Released released(*this);
        std::vector<std::pair<long long, StoredReport*>> aged, warmest;
        {
            Statement& s =
                cached("SELECT r.last, r.samples, r.temperature_max, r.month_temperature_max, "
                       "r.month_hour, d.columns, d.rows, d.points, k.identity, r.disk, "
                       "r.month_max_hour, " +
                       columnsOf("f") + ", " + columnsOf("n") + ", " + columnsOf("m") +
                       " FROM report AS r JOIN disk AS k ON k.id = r.disk "
                       "JOIN report_days AS d ON d.disk = r.disk "
                       "JOIN sample AS f ON f.disk = r.disk AND f.hour = r.first_hour "
                       "JOIN sample AS n ON n.disk = r.disk AND n.hour = r.last / 3600 "
                       "LEFT JOIN sample AS m ON m.disk = r.disk AND m.hour = r.month_hour "
                       "WHERE r.last >= ?1");
            if (!s.ok()) return out;
            s.bind(1, now - EVERY_SAMPLE);
            constexpr int F = 11, N = F + 10, M = N + 10;
            for (int rc = s.step(); read(rc); rc = s.step()) {
                StoredReport r;
                DiskPast& p = r.past;
                p.last = s.integer(0);
                // A report that counts no sample is not the store's own: the samples are.
                if (now < p.last || s.integer(1) < 1) continue;
                p.whole = true;
                p.samples = s.integer(1);
                p.temperatureMax = s.real(2);
                p.monthTemperatureMax = s.real(3);
                p.monthTemperatureMaxTime = s.integer(10) * HOUR;
                r.columns = std::string(s.blob(5));
                r.rows = s.text(6);
                r.points = std::string(s.blob(7));
                r.first = storedAt(s, F);
                r.newest = storedAt(s, N);
                if (!s.null(M)) r.monthStart = storedAt(s, M);
                // The earliest of the last 30 days has aged out of them since, or was thinned.
                const bool monthGone = !s.null(4) && s.null(M);
                StoredReport& kept = out[s.text(8)] = std::move(r);
                if (monthGone || (kept.monthStart && kept.monthStart->sample.time < monthFrom(now)))
                    aged.emplace_back(s.integer(9), &kept);
                else if (p.monthTemperatureMax && p.monthTemperatureMaxTime < monthFrom(now))
                    warmest.emplace_back(s.integer(9), &kept);
            }
        }
        for (auto [id, r] : aged) {
            r->monthStart = earliest(id, now, monthFrom(now));
            // The warmest is looked for again only where it has aged out too.
            if (!r->past.monthTemperatureMax || r->past.monthTemperatureMaxTime < monthFrom(now))
                warmest.emplace_back(id, r);
        }
        for (auto [id, r] : warmest)
            monthWarmest(id, now, r->past);
        return out;
    }

    // Once a day, as the store is let go after the document, the whole store is checked, so
    // that damage no run's reading meets is found within a day. Damage found is mended there
    // and then, and the next run's document says what became of it.
    void checkDaily() {
        releaseStatements();
        {
            Statement mark(db_, "SELECT value FROM kept WHERE key = 'checked'");
            if (mark.step() == SQLITE_ROW && mark.integer(0) <= now_ &&
                now_ - mark.integer(0) < DAY)
                return;
        }
        Statement check(db_, "PRAGMA quick_check(1)");
        const int rc = check.step();
        const bool whole = rc == SQLITE_ROW && check.text(0) == "ok";
        check.again();
        if (whole || (rc != SQLITE_ROW && problemOf(rc).fault != Fault::Damage)) {
            if (whole)
                transaction([this] {
                    Statement mark(db_,
                                   "INSERT OR REPLACE INTO kept(key, value) VALUES('checked', ?1)");
                    mark.bind(1, now_);
                    return mark.step() == SQLITE_DONE;
                });
            return;
        }
        if (!moveAside("damaged") || !db_) return;
        transaction([this] {
            Statement keep(db_, "INSERT OR REPLACE INTO kept(key, value) VALUES('note', ?1)");
            keep.bind(1, note_);
            return keep.step() == SQLITE_DONE;
        });
    }

    void close() {
        statements_.clear();
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    // Ends the read of every statement kept: a statement left on a row keeps its read
    // transaction, which would hold the store's log from being folded in and make this
    // connection's next write fail at once when another run wrote meanwhile.
    void releaseStatements() {
        for (auto& [sql, statement] : statements_)
            statement->again();
    }
    struct Released {
        HistoryStore& store;
        explicit Released(HistoryStore& s) : store(s) {}
        ~Released() { store.releaseStatements(); }
        Released(const Released&) = delete;
        Released& operator=(const Released&) = delete;
    };

    // The statement of this text, made once a connection: a run asks each of its disks the same.
    Statement& cached(const std::string& sql) {
        auto found = std::find_if(statements_.begin(), statements_.end(),
                                  [&](const auto& s) { return s.first == sql; });
        if (found == statements_.end()) found = statements_.insert(found, {sql, nullptr});
        auto& kept = found->second;
        if (!kept) {
            kept = std::make_unique<Statement>(db_, sql);
            // A store of ours without what its version has is damaged; a busy one is not.
            if (!kept->ok()) read(sqlite3_errcode(db_));
        }
        kept->again();
        return *kept;
    }

    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // A step's result for a read: a row, or none; a damaged store is marked so, for the run's
    // end to mend it, and one the file system fails is marked so, for the run to leave it be.
    bool read(int rc) {
        if (rc == SQLITE_ROW) return true;
        if (const Problem p = problemOf(rc); p.fault == Fault::Damage)
            damaged_ = "damaged";
        else if (p.fault == Fault::Io && io_.empty())
            io_ = p.why;
        return false;
    }

    std::optional<long long> diskId(const DiskIdentity& disk) {
        Statement& s = cached("SELECT id FROM disk WHERE identity = ?1");
        s.bind(1, disk.key);
        if (!read(s.step())) return std::nullopt;
        return s.integer(0);
    }

    void open() { openStore(true); }

    // Opens the store, made where it is missing. One not ours or damaged is moved aside and a
    // new one started, once only (`mayMove`); a fault of the file system leaves it as it is.
    void openStore(bool mayMove) {
        const bool record = mode_ == HistoryMode::Record;
        // Reading makes nothing: no store is no history.
        if (!record && !historyFileExists(file_)) return;
        if (record)
            if (const std::string why = makeHistoryFolder(folderOf(file_)); !why.empty()) {
                note_ = historyFileExists(file_)
                            ? ioNote("opened for writing", why)
                            : "no history: " + folderOf(file_) + " cannot be written (" + why + ")";
                return;
            }
        if (const std::string why = prepareHistoryFile(file_, record); !why.empty()) {
            note_ = "no history: " + fileName(file_) + " " + why;
            return;
        }
        // A log beside the store that is another database's is never folded into it: moved
        // aside where the store may be written, passed over where it is only read.
        bool readAsItIs = false;
        if (foreignLog()) {
            const std::string aside = file_ + "-wal.foreign-" + compactTime(now_);
            if (!record) {
                readAsItIs = true;
            } else if (renameHistoryFile(file_ + "-wal", aside)) {
                removeHistoryFile(file_ + "-shm");
                foreignNote_ = "a log of another database was beside the store: moved aside to " +
                               fileName(aside);
            } else {
                note_ = "no history: a log of another database is beside the store, and cannot "
                        "be moved aside";
                return;
            }
        }
        if (readAsItIs) {
            if (sqlite3_open_v2(immutableUri(file_).c_str(), &db_,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                                nullptr) != SQLITE_OK) {
                cannotOpen(sqlite3_errcode(db_));
                return;
            }
            configure();
            if (const Problem p = checkSchema(); p.fault != Fault::None) {
                note_ = "the store could not be read (" + p.why + ")";
                close();
            }
            return;
        }
        const int flags =
            (record ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
            SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
        if (const int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr); rc != SQLITE_OK) {
            cannotOpen(rc);
            return;
        }
        configure();
        Problem problem = checkSchema();
        if (!record && problem.fault == Fault::Io && historyFileSize(file_ + "-wal") == 0) {
            // A store on a file system that cannot be written, without a log beside it: read
            // as it is, which needs no shared memory file.
            close();
            if (sqlite3_open_v2(immutableUri(file_).c_str(), &db_,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                                nullptr) == SQLITE_OK) {
                configure();
                problem = checkSchema();
            }
        }
        switch (problem.fault) {
        case Fault::None:
            if (record) {
                Statement earlier(db_, "SELECT value FROM kept WHERE key = 'note'");
                if (earlier.step() == SQLITE_ROW) earlierNote_ = earlier.text(0);
            }
            return;
        case Fault::Busy:
            note_ = BUSY_NOTE;
            close();
            return;
        case Fault::Io:
            note_ = ioNote(record ? "opened for writing" : "read", problem.why);
            close();
            return;
        case Fault::Damage:
            if (!record) {
                note_ = "the store could not be read (" + problem.why + ")";
                close();
            } else if (mayMove) {
                moveAside(problem.why);
            } else {
                note_ = "the new store could not be made (" + problem.why + "): no history";
                close();
            }
            return;
        }
    }

    void configure() {
        sqlite3_busy_timeout(db_, BUSY_WAIT_MS);
        sqlite3_extended_result_codes(db_, 0);
        // The log stays from run to run: its close folds it into the store once the document
        // is out (settle()), and the next run's commit then adds to it without a sync.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // The store read in place: a run reads a little of every disk's samples, each once.
        exec("PRAGMA mmap_size=16777216");
        // In WAL, a commit needs no flush of its own, and none is folded in before the document
        // goes out: the store may lose the last run at a power cut, never its consistency. The
        // log is cut back to a megabyte as it begins anew.
        if (mode_ == HistoryMode::Record)
            exec("PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0; "
                 "PRAGMA journal_size_limit=1048576");
    }

    // file:…?immutable=1, for SQLite to read a file that nothing can change.
    static std::string immutableUri(const std::string& path) {
        std::string uri = "file:";
        for (const char c : path) {
            if (c == '%' || c == '?' || c == '#') {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
                uri += hex;
            } else {
                uri += c == '\\' ? '/' : c;
            }
        }
        return uri + "?immutable=1";
    }

    void cannotOpen(int rc) {
        const std::string folder = folderOf(file_);
        if (const std::string why = makeHistoryFolder(folder); !why.empty()) {
            note_ = "no history: " + folder + " cannot be written (" + why + ")";
        } else if (rc == SQLITE_CANTOPEN && file_.size() >= SQLITE_LONGEST_PATH) {
            note_ = "no history: the store's path is " + std::to_string(file_.size()) +
                    " bytes long, longer than SQLite opens (" +
                    std::to_string(SQLITE_LONGEST_PATH - 1) + ")";
        } else {
            note_ = ioNote("opened", cause(rc));
        }
        close();
    }

    // Whether the log beside the store is another database's: of another page size, or with
    // the first page of a database that is not this program's.
    bool foreignLog() const {
        // Its first frames only, where a database's first commit puts its first page: a run
        // reads a quarter of a megabyte at most.
        const std::string log = readHistoryFile(file_ + "-wal", 256u << 10);
        if (log.size() < 32) return false;
        const auto be32 = [&](size_t at) {
            return at + 4 <= log.size()
                       ? (std::uint32_t(static_cast<unsigned char>(log[at])) << 24) |
                             (std::uint32_t(static_cast<unsigned char>(log[at + 1])) << 16) |
                             (std::uint32_t(static_cast<unsigned char>(log[at + 2])) << 8) |
                             std::uint32_t(static_cast<unsigned char>(log[at + 3]))
                       : 0u;
        };
        if ((be32(0) & ~1u) != 0x377f0682u) return false;
        const std::uint32_t pageSize = be32(8);
        if (pageSize < 512 || pageSize > 65536) return false;
        const std::string head = readHistoryFile(file_, 100);
        if (head.size() == 100) {
            unsigned ours =
                (static_cast<unsigned char>(head[16]) << 8) | static_cast<unsigned char>(head[17]);
            if (ours == 1) ours = 65536;
            if (ours != pageSize) return true;
        }
        for (size_t frame = 32; frame + 24 + pageSize <= log.size(); frame += 24 + pageSize)
            if (be32(frame) == 1 && be32(frame + 8) == be32(16) && be32(frame + 12) == be32(20)) {
                const std::uint32_t application = be32(frame + 24 + 68);
                if (application != 0 && application != static_cast<std::uint32_t>(APPLICATION_ID))
                    return true;
            }
        return false;
    }

    // What a result code says of the store: busy (another run holds it), a fault of the file
    // system (full, read-only, not to be opened, no permission), which never moves the store
    // aside, or damage.
    enum class Fault { None, Busy, Io, Damage };
    struct Problem {
        Fault fault = Fault::None;
        std::string why;
    };
    Problem problemOf(int rc) {
        switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return {};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {Fault::Busy, "busy"};
        case SQLITE_NOTADB:
            return {Fault::Damage, "not a database"};
        case SQLITE_CORRUPT:
            return {Fault::Damage, "damaged"};
        case SQLITE_ERROR:
        case SQLITE_SCHEMA:
        case SQLITE_MISMATCH:
        case SQLITE_CONSTRAINT:
            return {Fault::Damage, db_ ? sqlite3_errmsg(db_) : "damaged"};
        default:
            return {Fault::Io, cause(rc)};
        }
    }
    Problem lastProblem() { return problemOf(sqlite3_errcode(db_)); }

    // The system's own words for an I/O fault where it gave any, else SQLite's.
    std::string cause(int rc) {
        if (const int error = db_ ? sqlite3_system_errno(db_) : 0; error != 0)
            return systemErrorText(error);
        // SQLite found the file not to be written as it opened it: the folder says why.
        if ((rc & 0xFF) == SQLITE_READONLY || (rc & 0xFF) == SQLITE_CANTOPEN)
            if (std::string why = makeHistoryFolder(folderOf(file_)); !why.empty()) return why;
        return sqlite3_errstr(rc);
    }

    static std::string ioNote(const char* what, const std::string& why) {
        return std::string("the store could not be ") + what + " (" + why +
               "): it is kept as it is, and this run has no history";
    }

    struct Header {
        int application = 0, version = 0, tables = 0;
        bool empty() const { return application == 0 && tables == 0; }
    };
    // The store's header and whether it has tables, in the transaction the caller holds.
    int readHeader(Header& h) {
        const auto pragma = [&](const char* sql, int& value) {
            Statement s(db_, sql);
            const int rc = s.step();
            if (rc == SQLITE_ROW) value = static_cast<int>(s.integer(0));
            return s.ok() ? rc : sqlite3_errcode(db_);
        };
        int rc = pragma("PRAGMA application_id", h.application);
        if (rc == SQLITE_ROW) rc = pragma("PRAGMA user_version", h.version);
        if (rc == SQLITE_ROW) rc = pragma("SELECT count(*) FROM sqlite_master", h.tables);
        return rc;
    }

    // None where the store is ours and of this version (made anew where it is empty), else the
    // problem. Read in one transaction, and made in the one that found it empty: a store
    // another core is making is seen made or not at all, never as another program's.
    Problem checkSchema() {
        Header h;
        int rc = SQLITE_ROW;
        if (!exec("BEGIN")) return lastProblem();
        rc = readHeader(h);
        exec("COMMIT");
        if (rc != SQLITE_ROW) return problemOf(rc);
        if (h.empty()) {
            if (mode_ == HistoryMode::Read) return {};
            if (!exec("PRAGMA journal_mode=WAL")) return lastProblem();
            const std::string sql = std::string(SCHEMA) + REPORT_SCHEMA +
                                    "PRAGMA application_id = " + std::to_string(APPLICATION_ID) +
                                    "; PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) +
                                    ";";
            bool made = false;
            if (Problem p = transaction([&] {
                    if (readHeader(h) != SQLITE_ROW) return false;
                    if (!h.empty()) return true;
                    made = true;
                    return exec(sql.c_str());
                });
                p.fault != Fault::None)
                return p;
            if (made) return {};
        }
        if (h.application == APPLICATION_ID && h.version == SCHEMA_VERSION) return {};
        // Earlier versions differ only in the reports, which a reader does without and a writer
        // makes anew.
        if (h.application == APPLICATION_ID && h.version >= 1 && h.version < SCHEMA_VERSION) {
            if (mode_ == HistoryMode::Record) return addReports();
            reports_ok_ = false;
            return {};
        }
        if (h.application == APPLICATION_ID && h.version > SCHEMA_VERSION)
            return {Fault::Damage, "of a newer version, " + std::to_string(h.version)};
        return {Fault::Damage, "another program's database"};
    }

    Problem addReports() {
        const std::string sql = std::string(REPORT_SCHEMA) +
                                "PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + ";";
        return transaction([&] { return exec(sql.c_str()); });
    }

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
    bool moveAside(const std::string& why) {
        // Once a run: a new store that fails as well is not moved in its turn.
        if (moved_) return false;
        moved_ = true;
        close();
        dropOldCopies();
        std::string aside = file_ + ".damaged-" + compactTime(now_);
        for (int n = 2; n < 100 && historyFileExists(aside); ++n)
            aside = file_ + ".damaged-" + compactTime(now_) + "-" + std::to_string(n);
        if (!renameHistoryFile(file_, aside)) {
            note_ = "the store could not be read (" + why + ") nor moved aside: no history";
            return false;
        }
        for (const char* beside : {"-wal", "-shm"})
            renameHistoryFile(file_ + beside, aside + beside);
        damaged_ = nullptr;
        note_.clear();
        openStore(false);
        if (!db_) return false;
        const Salvaged saved = salvage(aside);
        // What this run made of the damaged store is not kept: the next runs read the new one.
        reports_.clear();
        const std::string kept = std::to_string(saved.kept);
        if (!saved.ours || (saved.kept == 0 && saved.known <= 0)) {
            note_ = "the store could not be read (" + why + "): moved aside to " + fileName(aside) +
                    " and started afresh";
        } else if (saved.known >= 0 && saved.kept >= saved.known) {
            // Only what is made from the samples was damaged: the copy is not needed.
            for (const char* beside : {"", "-wal", "-shm"})
                removeHistoryFile(aside + beside);
            note_ = "the store was damaged (" + why +
                    ") in what is made from its samples: made "
                    "anew with all its " +
                    kept + " samples";
        } else {
            note_ = "the store was damaged (" + why + "): " + kept +
                    " samples kept in a new store, " +
                    (saved.known >= 0 ? std::to_string(saved.known - saved.kept) + " lost"
                                      : "how many lost is not known") +
                    "; the damaged file is " + fileName(aside);
        }
        return true;
    }

    // Room for one more copy among the few kept: the oldest go.
    void dropOldCopies() {
        std::vector<std::string> copies;
        for (std::string& f : historyFilesBeside(file_, ".damaged-"))
            if (!f.ends_with("-wal") && !f.ends_with("-shm")) copies.push_back(std::move(f));
        std::sort(copies.begin(), copies.end());
        for (size_t i = 0; copies.size() - i >= DAMAGED_COPIES_KEPT; ++i)
            for (const char* beside : {"", "-wal", "-shm"})
                removeHistoryFile(copies[i] + beside);
    }

    struct Salvaged {
        bool ours = false;
        long long kept = 0;
        long long known = -1; // how many the damaged store held, where that could be read
    };

    // Copies into the new, empty store every disk and sample that can be read of the damaged
    // one at `from`, stepping over the pages that cannot; its reports are made anew by the next
    // runs.
    Salvaged salvage(const std::string& from) {
        Salvaged out;
        sqlite3* old = nullptr;
        if (sqlite3_open_v2(from.c_str(), &old,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK) {
            sqlite3_close_v2(old);
            return out;
        }
        const auto number = [&](const char* sql) -> long long {
            Statement s(old, sql);
            return s.step() == SQLITE_ROW && !s.null(0) ? s.integer(0) : -1;
        };
        // Of this program, and of a version whose samples this one knows.
        out.ours = number("PRAGMA application_id") == APPLICATION_ID &&
                   number("PRAGMA user_version") <= SCHEMA_VERSION;
        if (out.ours) {
            for (const char* sql :
                 {"SELECT count(*) FROM sample INDEXED BY sample_times",
                  "SELECT count(*) FROM sample NOT INDEXED", "SELECT sum(samples) FROM report"})
                out.known = std::max(out.known, number(sql));
            transaction([&] { return copyInto(old, out); });
        }
        sqlite3_close_v2(old);
        return out;
    }

    bool copyInto(sqlite3* old, Salvaged& out) {
        // The disks from their table, or where that cannot be read whole, from the index of
        // their identities (which holds the model and serial of all but a WWN's).
        std::vector<long long> disks;
        Statement to(db_, "INSERT OR IGNORE INTO disk(id, identity, model, serial) "
                          "VALUES(?1, ?2, ?3, ?4)");
        for (const char* sql :
             {"SELECT id, identity, model, serial FROM disk NOT INDEXED ORDER BY id",
              "SELECT id, identity, '', '' FROM disk INDEXED BY sqlite_autoindex_disk_1"}) {
            Statement from(old, sql);
            int rc = from.step();
            for (; rc == SQLITE_ROW; rc = from.step()) {
                const std::string identity = from.text(1);
                std::string model = from.text(2), serial = from.text(3);
                if (const size_t cut = identity.find('\n');
                    model.empty() && cut != std::string::npos) {
                    model = identity.substr(0, cut);
                    serial = identity.substr(cut + 1);
                }
                to.again();
                to.bind(1, from.integer(0)).bind(2, identity).bind(3, model).bind(4, serial);
                if (to.step() != SQLITE_DONE) return false;
                disks.push_back(from.integer(0));
            }
            if (rc == SQLITE_DONE) break;
        }
        std::sort(disks.begin(), disks.end());
        disks.erase(std::unique(disks.begin(), disks.end()), disks.end());
        Statement from(old, std::string("SELECT disk, hour, ") + SAMPLE_COLUMNS +
                                " FROM sample WHERE (disk, hour) > (?1, ?2) ORDER BY disk, hour");
        Statement put(db_, std::string("INSERT OR IGNORE INTO sample(disk, hour, ") +
                               SAMPLE_COLUMNS +
                               ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        // A read that meets a page it cannot read goes on past it: from where the reading
        // stopped, by ever larger steps of hours to a key it can read from, then back by halves
        // to the first such key, so that only the rows of the damaged pages are lost; past the
        // last hour, the next disk. Bounded, whatever the damage.
        const long long lastHour = std::max<long long>(now_ / HOUR, 0) + 24 * 366 * 100;
        const auto seek = [&](long long d, long long h) {
            from.again();
            from.bind(1, d).bind(2, h);
            return from.step();
        };
        const auto readable = [](int rc) { return rc == SQLITE_ROW || rc == SQLITE_DONE; };
        long long disk = LLONG_MIN, hour = LLONG_MIN;
        int rc = seek(disk, hour);
        for (int tries = 0; tries < 100000 && !disks.empty(); ++tries) {
            for (; rc == SQLITE_ROW; rc = from.step()) {
                disk = from.integer(0);
                hour = from.integer(1);
                if (!std::binary_search(disks.begin(), disks.end(), disk)) continue;
                put.again();
                put.bind(1, disk).bind(2, hour);
                for (int c = 0; c < 10; ++c)
                    bindColumn(put, c + 3, from, c + 2);
                if (put.step() != SQLITE_DONE) return false;
                if (sqlite3_changes(db_) > 0) ++out.kept;
            }
            if (rc == SQLITE_DONE) break;
            if (disk < disks.front()) {
                disk = disks.front();
                hour = -1;
            }
            long long lo = std::max(hour, -1LL), hi = lo;
            bool found = false;
            for (long long step = 1; lo + step <= lastHour && tries < 100000; step *= 2, ++tries) {
                hi = lo + step;
                if ((found = readable(seek(disk, hi)))) break;
                lo = hi;
            }
            if (!found) {
                const auto next = std::upper_bound(disks.begin(), disks.end(), disk);
                if (next == disks.end()) break;
                disk = *next;
                hour = -1;
                rc = seek(disk, hour);
                continue;
            }
            while (hi - lo > 1 && tries < 100000) {
                const long long mid = lo + (hi - lo) / 2;
                ++tries;
                (readable(seek(disk, mid)) ? hi : lo) = mid;
            }
            hour = hi;
            rc = seek(disk, hour);
        }
        return true;
    }

    static void bindColumn(Statement& to, int at, const Statement& from, int column) {
        sqlite3_bind_value(to.get(), at, sqlite3_column_value(from.get(), column));
    }

    void write() {
        releaseStatements();
        if (!exec("BEGIN IMMEDIATE")) {
            const int rc = sqlite3_errcode(db_);
            note_ = rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? BUSY_NOTE : failure();
            return;
        }
        bool ok = true;
        Statement d(db_, "INSERT OR IGNORE INTO disk(identity, model, serial) VALUES(?1, ?2, ?3)");
        Statement id(db_, "SELECT id FROM disk WHERE identity = ?1");
        Statement s(db_, std::string("INSERT OR IGNORE INTO sample(disk, hour, ") + SAMPLE_COLUMNS +
                             ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        ok = dropAhead() && retireLives();
        // Disks whose sample of the hour another run took first: their report is not this one's.
        std::vector<std::string> lost;
        for (const Pending& p : pending_) {
            for (Statement* each : {&d, &id, &s})
                each->again();
            d.bind(1, p.disk.key).bind(2, p.disk.model).bind(3, p.disk.serial);
            id.bind(1, p.disk.key);
            if (d.step() != SQLITE_DONE || id.step() != SQLITE_ROW) {
                ok = false;
                break;
            }
            const DiskSample& x = p.sample;
            s.bind(1, id.integer(0)).bind(2, x.time / HOUR).bind(3, x.time).bind(4, x.verdict);
            s.bind(5, x.temperature).bind(6, x.percentageUsed).bind(7, x.dataUnitsWritten);
            s.bind(8, x.dataUnitsRead).bind(9, x.mediaErrors).bind(10, x.unsafeShutdowns);
            s.bind(11, x.powerOnHours).blob(12, ataBytes(x.ata));
            if (s.step() != SQLITE_DONE) {
                ok = false;
                break;
            }
            if (sqlite3_changes(db_) == 0) lost.push_back(p.disk.key);
        }
        // The note of a mending after the last run's document is said once.
        if (ok && !earlierNote_.empty()) {
            Statement said(db_, "DELETE FROM kept WHERE key = 'note'");
            ok = said.step() == SQLITE_DONE;
        }
        ok = ok && writeReports(lost) && exec("COMMIT");
        if (!ok) {
            const bool damaged = lastProblem().fault == Fault::Damage;
            note_ = failure();
            exec("ROLLBACK");
            // A store found damaged as it is written is mended, and written once more.
            if (damaged && !moved_ && moveAside("damaged") && db_) write();
            return;
        }
        wrote_ = ok;
        if (ok && note_.empty()) note_ = aheadNote_;
        if (ok && !livesNote_.empty())
            note_ = note_.empty() ? livesNote_ : note_ + "; " + livesNote_;
    }

    // The disks that began a new life: their samples so far kept apart under an identity of
    // their own, so that this run's sample starts the new one.
    bool retireLives() {
        Statement retire(db_, "UPDATE disk SET identity = identity || ?2 WHERE identity = ?1");
        Statement reports(db_, "DELETE FROM report WHERE disk IN (SELECT id FROM disk WHERE "
                               "identity = ?1 || ?2)");
        for (const std::string& key : lives_) {
            const std::string until = "\nlife until " + isoTime(now_);
            for (Statement* each : {&retire, &reports})
                each->again();
            retire.bind(1, key).bind(2, until);
            reports.bind(1, key).bind(2, until);
            if (retire.step() != SQLITE_DONE || reports.step() != SQLITE_DONE) return false;
        }
        return true;
    }

    // The samples of a clock that was ahead, of the disks this run found them of; the note says
    // how many, and from when.
    bool dropAhead() {
        if (ahead_.empty()) return true;
        Statement which(db_,
                        "SELECT count(*), min(time) FROM sample WHERE disk = ?1 AND hour > ?2");
        Statement drop(db_, "DELETE FROM sample WHERE disk = ?1 AND hour > ?2");
        Statement report(db_, "DELETE FROM report WHERE disk = ?1");
        long long dropped = 0;
        UnixTime from = 0;
        for (const long long id : ahead_) {
            for (Statement* each : {&which, &drop, &report})
                each->again();
            which.bind(1, id).bind(2, now_ / HOUR);
            drop.bind(1, id).bind(2, now_ / HOUR);
            report.bind(1, id);
            if (which.step() != SQLITE_ROW) return false;
            if (which.integer(0) > 0 && (dropped == 0 || which.integer(1) < from))
                from = which.integer(1);
            dropped += which.integer(0);
            if (drop.step() != SQLITE_DONE || report.step() != SQLITE_DONE) return false;
        }
        if (dropped > 0)
            aheadNote_ = "the clock was ahead in an earlier run: " + std::to_string(dropped) +
                         (dropped == 1 ? " sample" : " samples") + " stamped from " +
                         isoTime(from) + " on dropped";
        return true;
    }

    bool writeReports(const std::vector<std::string>& lost) {
        Statement id(db_, "SELECT id FROM disk WHERE identity = ?1");
        Statement put(db_, "INSERT OR REPLACE INTO report(disk, last, samples, first_hour, "
                           "month_hour, temperature_max, month_temperature_max, month_max_hour) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        Statement table(db_, "INSERT OR REPLACE INTO report_days(disk, columns, rows, points) "
                             "VALUES(?1, ?2, ?3, ?4)");
        Statement drop(db_, "DELETE FROM report WHERE disk = ?1");
        for (const Report& r : reports_) {
            for (Statement* each : {&id, &put, &table, &drop})
                each->again();
            id.bind(1, r.disk.key);
            const int found = id.step();
            if (found == SQLITE_DONE) continue;
            if (found != SQLITE_ROW) return false;
            const long long disk = id.integer(0);
            if (std::find(lost.begin(), lost.end(), r.disk.key) != lost.end()) {
                drop.bind(1, disk);
                if (drop.step() != SQLITE_DONE) return false;
                continue;
            }
            const DiskPast& p = r.summary;
            put.bind(1, disk).bind(2, p.last).bind(3, p.samples).bind(4, p.first.time / HOUR);
            if (p.monthStart) put.bind(5, p.monthStart->time / HOUR);
            put.bind(6, p.temperatureMax).bind(7, p.monthTemperatureMax);
            if (p.monthTemperatureMax) put.bind(8, p.monthTemperatureMaxTime / HOUR);
            if (put.step() != SQLITE_DONE) return false;
            if (p.table) {
                table.bind(1, disk).blob(2, columnsBytes(p.table->columns));
                table.bind(3, p.table->rows).blob(4, pointsBytes(p.table->points));
                if (table.step() != SQLITE_DONE) return false;
            }
        }
        return true;
    }

    std::string failure() {
        const int rc = sqlite3_errcode(db_);
        if (rc == SQLITE_FULL) return "no history this run: the disk is full";
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return BUSY_NOTE;
        return "this run's sample was not kept (" + cause(rc) + "): the store is kept as it is";
    }

    // Once a day (and after the clock went back): one sample a day before the last 30 days,
    // none older than two years; then, should ever more disks than it is made for have
    // filled it, what is not this program's goes, then the samples of the disks seen longest
    // ago, until the store is within its size. The disks' reports are counted anew: the
    // samples their tables show stay. In steps that each commit, within a bound of time: a
    // store of any size heals over a few runs, each going on where the last stopped, and the
    // mark moves only once all is done.
    void keepBounds() {
        // After the document, the log may be folded in as it grows.
        exec("PRAGMA wal_autocheckpoint=256");
        const auto until = std::chrono::steady_clock::now() + THINNING_TIME;
        const auto more = [&] { return std::chrono::steady_clock::now() < until; };
        long long thinned = -1, done = -1;
        {
            Statement s(db_, "SELECT key, value FROM kept WHERE key IN ('thinned', 'thinning')");
            for (int rc = s.step(); rc == SQLITE_ROW; rc = s.step())
                (s.text(0) == "thinned" ? thinned : done) = s.integer(1);
        }
        // No sample goes for its age on the word of a clock that jumped past the store's newest
        // (ahead, for one run): the thinning's clock is the earlier runs' newest sample's hour
        // where that is before now. A clock that stays ahead has its way a run later.
        UnixTime clock = now_;
        {
            Statement s(db_, "SELECT max((SELECT max(hour) FROM sample WHERE disk = d.id AND "
                             "hour < ?1)) FROM disk AS d");
            s.bind(1, now_ / HOUR);
            if (s.step() == SQLITE_ROW && !s.null(0))
                clock = std::min<UnixTime>(now_, (s.integer(0) + 1) * HOUR);
        }
        if (thinned >= 0 && thinned <= clock && clock - thinned < DAY) return;
        // Only the samples that aged past the 30 days since the last thinning, and a margin;
        // all of them after the clock went back. Of each disk's day, its last sample stays (the
        // one its report's table shows), and of the disk its first.
        const long long cut = (clock - EVERY_SAMPLE) / HOUR;
        long long from = std::max<UnixTime>(0, thinned >= 0 && thinned <= clock
                                                   ? thinned - EVERY_SAMPLE - 2 * DAY
                                                   : 0) /
                         HOUR;
        if (done > from && done <= cut) from = done;
        // By each disk's range of hours, the table's own order, not through the whole table;
        // a week of hours a step.
        // The earliest hour from `at` on that any disk has a sample of: empty ranges are no step.
        Statement next(db_, "SELECT min((SELECT min(hour) FROM sample WHERE disk = d.id AND "
                            "hour >= ?1)) FROM disk AS d");
        const auto nextHour = [&](long long at) {
            next.again();
            next.bind(1, at);
            return next.step() == SQLITE_ROW && !next.null(0) ? next.integer(0) : cut;
        };
        for (long long at = nextHour(from); at < cut; at = nextHour(at + THINNING_STEP)) {
            next.again();
            if (!more()) return;
            const long long end = std::min(cut, at + THINNING_STEP);
            const Problem p = transaction([&] {
                Statement daily(db_, "DELETE FROM sample WHERE disk IN (SELECT id FROM disk) "
                                     "AND hour >= ?1 AND hour < ?2 AND EXISTS "
                                     "(SELECT 1 FROM sample AS o WHERE o.disk = sample.disk AND "
                                     "o.hour > sample.hour AND o.hour <= sample.hour + 24 AND "
                                     "o.time / 86400 = sample.time / 86400) AND hour > (SELECT "
                                     "min(hour) FROM sample AS f WHERE f.disk = sample.disk)");
                daily.bind(1, at).bind(2, end);
                Statement mark(db_, "INSERT OR REPLACE INTO kept(key, value) "
                                    "VALUES('thinning', ?1)");
                mark.bind(1, end);
                if (daily.step() != SQLITE_DONE) return false;
                const int gone = sqlite3_changes(db_);
                return mark.step() == SQLITE_DONE && (gone == 0 || exec(RECOUNT));
            });
            if (p.fault != Fault::None) return;
        }
        // No read left open: a table is not dropped under one.
        next.again();
        // Too old: a disk at a time.
        std::vector<long long> disks;
        {
            Statement s(db_, "SELECT id FROM disk");
            for (int rc = s.step(); rc == SQLITE_ROW; rc = s.step())
                disks.push_back(s.integer(0));
        }
        for (const long long disk : disks) {
            if (!more()) return;
            const Problem p = transaction([&] {
                Statement old(db_, "DELETE FROM sample WHERE disk = ?1 AND hour < ?2");
                old.bind(1, disk).bind(2, (clock - KEPT) / HOUR);
                return old.step() == SQLITE_DONE && (sqlite3_changes(db_) == 0 || exec(RECOUNT));
            });
            if (p.fault != Fault::None) return;
        }
        // What is not this program's, in its store: it counts toward the size, and is nobody's.
        {
            std::vector<std::string> foreign;
            Statement s(db_, "SELECT type, name FROM sqlite_master WHERE type IN ('table', "
                             "'index', 'view', 'trigger') AND name NOT IN ('disk', 'sample', "
                             "'sample_times', 'kept', 'report', 'report_days') AND name NOT "
                             "LIKE 'sqlite_%'");
            for (int rc = s.step(); rc == SQLITE_ROW; rc = s.step()) {
                std::string type = s.text(0);
                for (char& c : type)
                    c = static_cast<char>(c - 'a' + 'A');
                std::string name = s.text(1), quoted;
                for (const char c : name)
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                foreign.push_back("DROP " + type + " IF EXISTS \"" + quoted + "\"");
            }
            s.again();
            for (const std::string& drop : foreign) {
                if (!more()) return;
                if (transaction([&] { return exec(drop.c_str()); }).fault != Fault::None) return;
            }
        }
        bool trimmed = false;
        for (int round = 0; round < 20 && usedBytes() > HISTORY_SIZE_LIMIT; ++round) {
            if (!more()) return;
            // The disk seen longest ago, where that is before the last 30 days; else the oldest
            // samples of all.
            const Problem p = transaction([&] {
                Statement absent(db_, "DELETE FROM sample WHERE disk = (SELECT disk FROM (SELECT "
                                      "disk, max(hour) AS last FROM sample GROUP BY disk) WHERE "
                                      "last < ?1 ORDER BY last LIMIT 1)");
                absent.bind(1, cut);
                if (absent.step() != SQLITE_DONE) return false;
                if (sqlite3_changes(db_) > 0) return exec(RECOUNT);
                Statement oldest(db_, "DELETE FROM sample WHERE (disk, hour) IN (SELECT disk, "
                                      "hour FROM sample ORDER BY time LIMIT (SELECT count(*) / "
                                      "20 + 1 FROM sample))");
                return oldest.step() == SQLITE_DONE && exec(RECOUNT);
            });
            if (p.fault != Fault::None) return;
            trimmed = true;
        }
        // Rows of samples that went for the size are in the tables: those are made anew at the
        // disks' next runs.
        transaction([&] {
            Statement mark(db_, "INSERT OR REPLACE INTO kept(key, value) VALUES('thinned', ?1)");
            mark.bind(1, clock);
            return exec("DELETE FROM disk WHERE NOT EXISTS (SELECT 1 FROM sample WHERE "
                        "sample.disk = disk.id); DELETE FROM kept WHERE key = 'thinning'") &&
                   mark.step() == SQLITE_DONE &&
                   exec(trimmed ? "DELETE FROM report; DELETE FROM report_days"
                                : "DELETE FROM report WHERE disk NOT IN (SELECT id FROM disk);"
                                  "DELETE FROM report_days WHERE disk NOT IN (SELECT id FROM disk);"
                                  "UPDATE report SET (samples, first_hour, temperature_max) = "
                                  "(SELECT count(*), min(hour), max(temperature) FROM sample "
                                  "INDEXED BY sample_times WHERE disk = report.disk)");
        });
    }

    // What the run committed made lasting, now that the document is out: the log synced and
    // folded into the store, then begun anew by a small write, so that the next run's commit
    // adds to it and syncs nothing before its document.
    void settle() {
        exec("PRAGMA synchronous=FULL");
        int log = 0, folded = 0;
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &folded) !=
            SQLITE_OK)
            return;
        if (log > 0 && folded == log)
            transaction([this] {
                Statement mark(db_,
                               "INSERT OR REPLACE INTO kept(key, value) VALUES('settled', ?1)");
                mark.bind(1, now_);
                return mark.step() == SQLITE_DONE;
            });
    }

    std::size_t usedBytes() {
        long long pages = 0, free = 0, size = 0;
        for (auto [sql, value] :
             {std::pair{"PRAGMA page_count", &pages}, std::pair{"PRAGMA freelist_count", &free},
              std::pair{"PRAGMA page_size", &size}}) {
            Statement s(db_, sql);
            if (s.step() == SQLITE_ROW) *value = s.integer(0);
        }
        return static_cast<std::size_t>(std::max(0LL, pages - free) * size);
    }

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
    // Read once, at the first disk's past(); then only read.
    std::once_flag opened_, readReports_;
    const std::chrono::steady_clock::time_point answerBy_;
    struct Opening {
        std::mutex mutex;
        std::condition_variable opened;
        bool done = false;
    };
    const std::shared_ptr<Opening> opening_ = std::make_shared<Opening>();
    // The store did not answer in time: nothing more is asked of it in this run.
    std::atomic<bool> stalled_ = false;
    std::map<std::string, StoredReport> reports_read_;
    // A handful: a list will do.
    std::vector<std::pair<std::string, std::unique_ptr<Statement>>> statements_;
};

} // namespace

std::shared_ptr<RunHistory> openHistory(const std::string& file, UnixTime now, HistoryMode mode,
                                        const std::string& why) {
    return std::make_shared<HistoryStore>(file, now, mode, why);
}

std::shared_ptr<RunHistory> userHistory(UnixTime now, HistoryMode mode) {
    const HistoryFolder folder = historyFolder();
    if (folder.path.empty()) return openHistory({}, now, mode, folder.why);
    // The folder is made as the store is opened, within the run's time for it.
    return openHistory(historyFile(folder.path), now, mode);
}

std::vector<std::string> historyCsv(RunHistory& history, const DiskIdentity& disk) {
    auto* store = dynamic_cast<HistoryStore*>(&history);
    return store ? store->csv(disk) : std::vector<std::string>();
}

} // namespace kyr
