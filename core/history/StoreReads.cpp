// What a run reads of the store: the disks' reports, and their pasts from the samples.
#include "history/HistoryCsv.h"
#include "history/StoreParts.h"

#include <cstring>

namespace kyr::store {

namespace {

// Samples up to this long before now make the later ones a clock's that was ahead.
constexpr UnixTime AHEAD_SEEN = 36 * HOUR;

// Where the last 30 days begin: at the start of an hour, so that every run within an hour reads
// the same ones.
UnixTime monthFrom(UnixTime now) {
    return (now - EVERY_SAMPLE) / HOUR * HOUR;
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

} // namespace

void HistoryStore::prepare() {
    std::call_once(readReports_,
                   [this] { reportsStep_ = ask([this] { reports_read_ = storedReports(now_); }); });
    awaited(reportsStep_, answerBy_);
}

std::optional<DiskPast> HistoryStore::past(const DiskIdentity& disk, UnixTime now) {
    prepare();
    if (!awaited(reportsStep_, answerBy_)) return std::nullopt;
    if (const auto kept = reports_read_.find(disk.key); kept != reports_read_.end())
        if (auto p = StoredReport(kept->second).decoded()) return p;
    // Where the run gives up on the store, the step still writes into its own.
    const auto out = std::make_shared<std::optional<DiskPast>>();
    if (!done(
            [this, out, disk, now] {
                if (!db_ || finished_) return;
                const Released released(*this);
                if (const auto id = diskId(disk)) *out = fromSamples(*id, now);
            },
            answerBy_))
        return std::nullopt;
    return std::move(*out);
}

std::vector<DiskSample> HistoryStore::days(const DiskIdentity& disk, UnixTime before) {
    const auto out = std::make_shared<std::vector<DiskSample>>();
    if (!done(
            [this, out, disk, before] {
                if (!db_ || finished_) return;
                const Released released(*this);
                if (const auto id = diskId(disk))
                    *out = lastOfEachDay(samplesOf(*id, "time < ?2", before));
            },
            answerBy_))
        return {};
    return std::move(*out);
}

SkippedHours HistoryStore::skipped(const DiskIdentity& disk, UnixTime now) {
    const auto out = std::make_shared<SkippedHours>();
    if (!done(
            [this, out, disk, now] {
                if (!db_ || finished_) return;
                const Released released(*this);
                const auto id = diskId(disk);
                if (!id) return;
                // Not one kept: a store without the table (none skipped yet, or an earlier
                // program's) has nothing to say, and is not damaged for it.
                Statement s(db_, "SELECT count(*), max(time) FROM skipped AS k WHERE disk = ?1 "
                                 "AND hour >= ?2 AND hour <= ?3 AND NOT EXISTS (SELECT 1 FROM "
                                 "sample WHERE sample.disk = k.disk AND sample.hour = k.hour)");
                s.bind(1, *id).bind(2, monthFrom(now) / HOUR).bind(3, now / HOUR);
                if (s.step() == SQLITE_ROW && s.integer(0) != 0)
                    *out = {s.integer(0), s.integer(1)};
            },
            answerBy_))
        return {};
    return *out;
}

std::vector<std::string> HistoryStore::csv(const DiskIdentity& disk) {
    const auto out = std::make_shared<std::vector<std::string>>();
    if (!done(
            [this, out, disk] {
                if (!db_) return;
                const Released released(*this);
                if (const auto id = diskId(disk)) *out = historyCsvLines(samplesOf(*id, "1", 0));
            },
            afterDisks()))
        return {};
    return std::move(*out);
}

std::optional<DiskPast> HistoryStore::fromSamples(long long id, UnixTime now) {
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
    if (auto month = earliest(id, now, monthFrom(now))) p.monthStart = std::move(*month).decoded();
    // The last of each day, for the report's table and chart.
    p.days = lastOfEachDay(samplesOf(id, "time <= ?2", now));
    return p;
}

std::optional<StoredSample> HistoryStore::earliest(long long id, UnixTime now, UnixTime from) {
    Statement& s = cached(std::string("SELECT ") + SAMPLE_COLUMNS +
                          " FROM sample WHERE disk = ?1 AND hour >= ?3 / 3600 AND "
                          "time <= ?2 AND time >= ?3 ORDER BY hour LIMIT 1");
    s.bind(1, id).bind(2, now).bind(3, from);
    if (!read(s.step())) return std::nullopt;
    return storedAt(s, 0);
}

void HistoryStore::monthWarmest(long long id, UnixTime now, DiskPast& p) {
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

std::vector<DiskSample> HistoryStore::samplesOf(long long id, const char* where, UnixTime time) {
    Statement& s = cached(std::string("SELECT ") + SAMPLE_COLUMNS +
                          " FROM sample WHERE disk = ?1 AND " + where + " ORDER BY hour");
    s.bind(1, id);
    if (std::strchr(where, '?')) s.bind(2, time);
    std::vector<DiskSample> samples;
    for (int rc = s.step(); read(rc); rc = s.step())
        samples.push_back(sampleAt(s, 0));
    return samples;
}

std::map<std::string, HistoryStore::StoredReport> HistoryStore::storedReports(UnixTime now) {
    std::map<std::string, StoredReport> out;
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

std::optional<long long> HistoryStore::diskId(const DiskIdentity& disk) {
    Statement& s = cached("SELECT id FROM disk WHERE identity = ?1");
    s.bind(1, disk.key);
    if (!read(s.step())) return std::nullopt;
    return s.integer(0);
}

} // namespace kyr::store
