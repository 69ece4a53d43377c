// The store kept within its bounds: of samples, of age and of size.
#include "history/StoreParts.h"

#include <algorithm>
#include <chrono>

namespace kyr::store {

namespace {

constexpr UnixTime KEPT = 2 * 365 * DAY;
// The disks' kept counts made the store's again, in the step of the thinning that changed them:
// a run killed between steps leaves no report counting samples that are gone.
constexpr const char* RECOUNT =
    "DELETE FROM report WHERE NOT EXISTS (SELECT 1 FROM sample WHERE sample.disk = report.disk);"
    "UPDATE report SET (samples, first_hour, temperature_max) = (SELECT count(*), min(hour), "
    "max(temperature) FROM sample INDEXED BY sample_times WHERE disk = report.disk)";
// The thinning's time after a run's document, and its step: the hours of a week of samples.
constexpr std::chrono::milliseconds THINNING_TIME{300};
constexpr long long THINNING_STEP = 7 * 24;

} // namespace

void HistoryStore::keepBounds() {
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
    long long from =
        std::max<UnixTime>(0, thinned >= 0 && thinned <= clock ? thinned - EVERY_SAMPLE - 2 * DAY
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
                         "'sample_times', 'kept', 'report', 'report_days', 'skipped') AND "
                         "name NOT LIKE 'sqlite_%'");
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
               thinSkipped(cut) && mark.step() == SQLITE_DONE &&
               exec(trimmed ? "DELETE FROM report; DELETE FROM report_days"
                            : "DELETE FROM report WHERE disk NOT IN (SELECT id FROM disk);"
                              "DELETE FROM report_days WHERE disk NOT IN (SELECT id FROM disk);"
                              "UPDATE report SET (samples, first_hour, temperature_max) = "
                              "(SELECT count(*), min(hour), max(temperature) FROM sample "
                              "INDEXED BY sample_times WHERE disk = report.disk)");
    });
}

bool HistoryStore::thinSkipped(long long fromHour) {
    Statement table(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'skipped'");
    const int rc = table.step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE;
    Statement old(db_, "DELETE FROM skipped WHERE hour < ?1 OR disk NOT IN (SELECT id FROM disk)");
    old.bind(1, fromHour);
    return old.step() == SQLITE_DONE;
}

std::size_t HistoryStore::usedBytes() {
    long long pages = 0, free = 0, size = 0;
    for (auto [sql, value] :
         {std::pair{"PRAGMA page_count", &pages}, std::pair{"PRAGMA freelist_count", &free},
          std::pair{"PRAGMA page_size", &size}}) {
        Statement s(db_, sql);
        if (s.step() == SQLITE_ROW) *value = s.integer(0);
    }
    return static_cast<std::size_t>(std::max(0LL, pages - free) * size);
}

} // namespace kyr::store
