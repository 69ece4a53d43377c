// This run's samples and reports written, and made lasting once the document is out.
#include "history/StoreParts.h"

#include <algorithm>

namespace kyr::store {

// Everything goes in one transaction, so a failure at any step leaves the store as it was. Each
// step reports through `ok`, and the notes of success are set only after the COMMIT.
void HistoryStore::write() {
    releaseStatements();
    // IMMEDIATE takes the write lock at once: a busy store shows here, before any work, and no
    // other connection can commit between the checks below and the COMMIT.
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
    // Lives are retired before the samples go in: the old row gives up its key, so the insert
    // below makes a new disk row for it instead of adding to the old one.
    ok = dropAhead() && retireLives();
    // Disks whose sample of the hour another run took first: their report is not this one's.
    std::vector<std::string> lost;
    for (const Pending& p : pending_) {
        // `id` is still on its row from the disk before, and SQLite refuses to bind to a statement
        // that has not been reset.
        for (Statement* each : {&d, &id, &s})
            each->again();
        d.bind(1, p.disk.key).bind(2, p.disk.model).bind(3, p.disk.serial);
        id.bind(1, p.disk.key);
        if (d.step() != SQLITE_DONE || id.step() != SQLITE_ROW) {
            ok = false;
            break;
        }
        const DiskSample& x = p.sample;
        // The hour is the time divided down, so times 7200 and 10799 are both hour 2, and the
        // later of the two is ignored as a duplicate.
        s.bind(1, id.integer(0)).bind(2, x.time / HOUR).bind(3, x.time).bind(4, x.verdict);
        s.bind(5, x.temperature).bind(6, x.percentageUsed).bind(7, x.dataUnitsWritten);
        s.bind(8, x.dataUnitsRead).bind(9, x.mediaErrors).bind(10, x.unsafeShutdowns);
        s.bind(11, x.powerOnHours).blob(12, ataBytes(x.ata));
        if (s.step() != SQLITE_DONE) {
            ok = false;
            break;
        }
        // An ignored insert also ends in SQLITE_DONE; only the count of changes tells it from a
        // kept one, and it must be read before another statement changes rows.
        if (sqlite3_changes(db_) == 0) lost.push_back(p.disk.key);
    }
    // The count of the store's writes: a log older than the store counts fewer.
    if (ok) {
        // The first write stores 1 and later ones add 1. Being in the same transaction, a write
        // rolled back is not counted.
        Statement counted(db_, "INSERT INTO kept(key, value) VALUES('writes', 1) "
                               "ON CONFLICT(key) DO UPDATE SET value = value + 1");
        ok = counted.step() == SQLITE_DONE;
    }
    // The note of a mending after the last run's document is said once.
    if (ok && !earlierNote_.empty()) {
        Statement said(db_, "DELETE FROM kept WHERE key = 'note'");
        ok = said.step() == SQLITE_DONE;
    }
    // Reports come after the samples, as they are checked against the rows now in the table.
    ok = ok && writeReports(lost) && writeSkipped();
    // The run gave up on the store while this waited for it: it is left as it is.
    if (ok && stalled_) {
        exec("ROLLBACK");
        return;
    }
    ok = ok && exec("COMMIT");
    if (!ok) {
        // The fault and its text are taken before the ROLLBACK, which would put its own result in
        // their place.
        const bool damaged = lastProblem().fault == Fault::Damage;
        note_ = failure();
        exec("ROLLBACK");
        // A store found damaged as it is written is mended, and written once more.
        if (damaged && !moved_ && moveAside("damaged") && db_) write();
        return;
    }
    wrote_ = ok;
    // The note on dropped samples gives way to one already there, while the note on lives is
    // joined to it with a semicolon.
    if (ok && note_.empty()) note_ = aheadNote_;
    if (ok && !livesNote_.empty()) note_ = note_.empty() ? livesNote_ : note_ + "; " + livesNote_;
}

// Ends a disk's life under its key: "abc" becomes "abc", a line break and "life until" with the
// time. The row keeps its id, and so its samples, but loses its report.
bool HistoryStore::retireLives() {
    Statement retire(db_, "UPDATE disk SET identity = identity || ?2 WHERE identity = ?1");
    Statement reports(db_, "DELETE FROM report WHERE disk IN (SELECT id FROM disk WHERE "
                           "identity = ?1 || ?2)");
    for (const std::string& key : lives_) {
        const std::string until = "\nlife until " + isoTime(now_);
        for (Statement* each : {&retire, &reports})
            each->again();
        retire.bind(1, key).bind(2, until);
        reports.bind(1, key).bind(2, until);
        // The order counts: the report is looked up by the new identity, which exists only once
        // the update has run.
        if (retire.step() != SQLITE_DONE || reports.step() != SQLITE_DONE) return false;
    }
    return true;
}

// Removes samples of hours later than this one: in hour 100, those of hour 100 stay and those of
// 101 go. The disk's report goes too, even where no sample did.
bool HistoryStore::dropAhead() {
    if (ahead_.empty()) return true;
    Statement which(db_, "SELECT count(*), min(time) FROM sample WHERE disk = ?1 AND hour > ?2");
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
        // min(time) over no rows is NULL and reads as 0, so a disk with nothing to drop must not
        // set the earliest time.
        if (which.integer(0) > 0 && (dropped == 0 || which.integer(1) < from))
            from = which.integer(1);
        dropped += which.integer(0);
        if (drop.step() != SQLITE_DONE || report.step() != SQLITE_DONE) return false;
    }
    if (dropped > 0)
        aheadNote_ = "the clock was ahead in an earlier run: " + std::to_string(dropped) +
                     (dropped == 1 ? " sample" : " samples") + " stamped from " + isoTime(from) +
                     " on dropped";
    return true;
}

// SQLite changes this number when another connection commits, not for this connection's own
// writes. A failed read gives -2.
long long HistoryStore::dataVersion() {
    Statement s(db_, "PRAGMA data_version");
    return s.step() == SQLITE_ROW ? s.integer(0) : -2;
}

// For each report there are three ways: passed over if its disk has no row, dropped if it no
// longer fits the samples, or else written.
bool HistoryStore::writeReports(const std::vector<std::string>& lost) {
    const bool othersWrote = dataVersion() != openedVersion_;
    Statement counted(db_, "SELECT count(*) FROM sample WHERE disk = ?1 AND time <= ?2");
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
        bool stale = std::find(lost.begin(), lost.end(), r.disk.key) != lost.end();
        // Counting is needed only if another connection wrote since the store was opened. A
        // summary of 40 samples against 41 rows up to now is stale, and its stored report is
        // deleted rather than kept wrong.
        if (!stale && othersWrote) {
            counted.again();
            counted.bind(1, disk).bind(2, now_);
            if (counted.step() != SQLITE_ROW) return false;
            stale = counted.integer(0) != r.summary.samples;
        }
        if (stale) {
            drop.bind(1, disk);
            if (drop.step() != SQLITE_DONE) return false;
            continue;
        }
        const DiskPast& p = r.summary;
        put.bind(1, disk).bind(2, p.last).bind(3, p.samples).bind(4, p.first.time / HOUR);
        // Where there is no month start or month maximum, the parameter is left unbound and stored
        // as NULL. That relies on again() having cleared the values of the disk before.
        if (p.monthStart) put.bind(5, p.monthStart->time / HOUR);
        put.bind(6, p.temperatureMax).bind(7, p.monthTemperatureMax);
        if (p.monthTemperatureMax) put.bind(8, p.monthTemperatureMaxTime / HOUR);
        if (put.step() != SQLITE_DONE) return false;
        // Without a new table the row in report_days stays as it was.
        if (p.table) {
            table.bind(1, disk).blob(2, columnsBytes(p.table->columns));
            table.bind(3, p.table->rows).blob(4, pointsBytes(p.table->points));
            if (table.step() != SQLITE_DONE) return false;
        }
    }
    return true;
}

// The schema is run only when a disk was skipped, so a store may lack this table; thinSkipped()
// looks for it first.
bool HistoryStore::writeSkipped() {
    if (skips_.empty()) return true;
    if (!exec(SKIPPED_SCHEMA)) return false;
    // A skipped disk may have no row yet, and the insert after it takes its id from there: without
    // a row it would add nothing and still succeed.
    Statement d(db_, "INSERT OR IGNORE INTO disk(identity, model, serial) VALUES(?1, ?2, ?3)");
    Statement put(db_, "INSERT OR IGNORE INTO skipped(disk, hour, time) SELECT id, ?2, ?3 FROM "
                       "disk WHERE identity = ?1");
    for (const DiskIdentity& disk : skips_) {
        for (Statement* each : {&d, &put})
            each->again();
        d.bind(1, disk.key).bind(2, disk.model).bind(3, disk.serial);
        put.bind(1, disk.key).bind(2, now_ / HOUR).bind(3, now_);
        if (d.step() != SQLITE_DONE || put.step() != SQLITE_DONE) return false;
    }
    return true;
}

void HistoryStore::settle() {
    exec("PRAGMA synchronous=FULL");
    int log = 0, folded = 0;
    // PASSIVE folds in what it can without waiting for other readers or writers.
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &folded) !=
        SQLITE_OK)
        return;
    // The mark is set only if the whole log was folded: 12 of 12 frames count, 9 of 12 don't.
    // Without a log both numbers are -1 and would match, hence the test for more than 0.
    if (log > 0 && folded == log)
        transaction([this] {
            Statement mark(db_, "INSERT OR REPLACE INTO kept(key, value) VALUES('settled', ?1)");
            mark.bind(1, now_);
            return mark.step() == SQLITE_DONE;
        });
}

} // namespace kyr::store
