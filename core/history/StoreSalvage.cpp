// A damaged store found, moved aside, and what can be read of it copied into a new one.
#include "history/StoreParts.h"

#include <algorithm>
#include <climits>

namespace kyr::store {

namespace {

// Copies of damaged stores kept beside the store, the newest.
constexpr size_t DAMAGED_COPIES_KEPT = 3;

} // namespace

void HistoryStore::checkDaily() {
    releaseStatements();
    {
        Statement mark(db_, "SELECT value FROM kept WHERE key = 'checked'");
        if (mark.step() == SQLITE_ROW && mark.integer(0) <= now_ && now_ - mark.integer(0) < DAY)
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

bool HistoryStore::moveAside(const std::string& why) {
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
        note_ = "the store was damaged (" + why + "): " + kept + " samples kept in a new store, " +
                (saved.known >= 0 ? std::to_string(saved.known - saved.kept) + " lost"
                                  : "how many lost is not known") +
                "; the damaged file is " + fileName(aside);
    }
    return true;
}

void HistoryStore::dropOldCopies() {
    std::vector<std::string> copies;
    for (std::string& f : historyFilesBeside(file_, ".damaged-"))
        if (!f.ends_with("-wal") && !f.ends_with("-shm")) copies.push_back(std::move(f));
    std::sort(copies.begin(), copies.end());
    for (size_t i = 0; copies.size() - i >= DAMAGED_COPIES_KEPT; ++i)
        for (const char* beside : {"", "-wal", "-shm"})
            removeHistoryFile(copies[i] + beside);
}

HistoryStore::Salvaged HistoryStore::salvage(const std::string& from) {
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

bool HistoryStore::copyInto(sqlite3* old, Salvaged& out) {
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
            if (const size_t cut = identity.find('\n'); model.empty() && cut != std::string::npos) {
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
    Statement put(db_, std::string("INSERT OR IGNORE INTO sample(disk, hour, ") + SAMPLE_COLUMNS +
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

void HistoryStore::bindColumn(Statement& to, int at, const Statement& from, int column) {
    sqlite3_bind_value(to.get(), at, sqlite3_column_value(from.get(), column));
}

} // namespace kyr::store
