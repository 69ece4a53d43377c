// The store opened: its files readied, its schema checked, or made where it is new.
#include "history/StoreParts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kyr::store {

namespace {

// A store another run holds is waited for this long at most: well inside the run's deadline.
constexpr int BUSY_WAIT_MS = 200;
// The longest path SQLite's own file layer opens, its end included.
constexpr size_t SQLITE_LONGEST_PATH = 512;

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

} // namespace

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

void HistoryStore::openStore(bool mayMove) {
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
            foreignNote_ =
                "a log of another database was beside the store: moved aside to " + fileName(aside);
        } else {
            note_ = "no history: a log of another database is beside the store, and cannot "
                    "be moved aside";
            return;
        }
    }
    if (readAsItIs) {
        readAsItIsOnly();
        return;
    }
    const int flags = (record ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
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
    // A log of the store's own that is older than the store (put back by a restore) is never
    // folded into it: moved aside where the store may be written, passed over where it is read.
    if (problem.fault == Fault::None && !staleChecked_ && staleLog()) {
        staleChecked_ = true;
        close();
        const std::string aside = file_ + "-wal.stale-" + compactTime(now_);
        if (record && renameHistoryFile(file_ + "-wal", aside)) {
            removeHistoryFile(file_ + "-shm");
            foreignNote_ =
                "an older log of the store's own was beside it: moved aside to " + fileName(aside);
            openStore(mayMove);
        } else if (record) {
            note_ = "no history: an older log of the store's own is beside it, and cannot be "
                    "moved aside";
        } else {
            readAsItIsOnly();
        }
        return;
    }
    switch (problem.fault) {
    case Fault::None:
        if (record) {
            Statement earlier(db_, "SELECT value FROM kept WHERE key = 'note'");
            if (earlier.step() == SQLITE_ROW) earlierNote_ = earlier.text(0);
            openedVersion_ = dataVersion();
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

void HistoryStore::readAsItIsOnly() {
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
}

void HistoryStore::configure() {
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

std::string HistoryStore::immutableUri(const std::string& path) {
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

void HistoryStore::cannotOpen(int rc) {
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

namespace {

// SQLite's checksum of its log over `bytes` (whole 8-byte steps), on from s0 and s1: the words
// in the byte order the log's magic number names.
void logChecksum(std::string_view bytes, bool bigEndian, std::uint32_t& s0, std::uint32_t& s1) {
    const auto word = [&](size_t at) {
        const auto b = [&](size_t i) {
            return std::uint32_t(static_cast<unsigned char>(bytes[at + i]));
        };
        return bigEndian ? b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3)
                         : b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
    };
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        s0 += word(at) + s1;
        s1 += word(at + 4) + s0;
    }
}

} // namespace

bool HistoryStore::foreignLog() const {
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
    // Only what SQLite itself would read of the log counts: a header and frames whose
    // checksums hold. A run killed while it wrote leaves a frame's header before its page, and
    // the page's place then holds an older page's bytes.
    const bool bigEndian = (be32(0) & 1u) != 0;
    const std::string_view bytes(log);
    std::uint32_t s0 = 0, s1 = 0;
    logChecksum(bytes.substr(0, 24), bigEndian, s0, s1);
    if (s0 != be32(24) || s1 != be32(28)) return false;
    const std::uint32_t pageSize = be32(8);
    if (pageSize < 512 || pageSize > 65536) return false;
    const std::string head = readHistoryFile(file_, 100);
    if (head.size() == 100) {
        unsigned ours =
            (static_cast<unsigned char>(head[16]) << 8) | static_cast<unsigned char>(head[17]);
        if (ours == 1) ours = 65536;
        if (ours != pageSize) return true;
    }
    for (size_t frame = 32; frame + 24 + pageSize <= log.size(); frame += 24 + pageSize) {
        if (be32(frame + 8) != be32(16) || be32(frame + 12) != be32(20)) break;
        logChecksum(bytes.substr(frame, 8), bigEndian, s0, s1);
        logChecksum(bytes.substr(frame + 24, pageSize), bigEndian, s0, s1);
        if (s0 != be32(frame + 16) || s1 != be32(frame + 20)) break;
        if (be32(frame) == 1) {
            const std::uint32_t application = be32(frame + 24 + 68);
            if (application != 0 && application != static_cast<std::uint32_t>(APPLICATION_ID))
                return true;
        }
    }
    return false;
}

long long HistoryStore::writes(sqlite3* db) {
    Statement s(db, "SELECT value FROM kept WHERE key = 'writes'");
    return s.ok() && s.step() == SQLITE_ROW ? s.integer(0) : 0;
}

bool HistoryStore::staleLog() {
    if (historyFileSize(file_ + "-wal") <= 32) return false;
    // The store's file alone first, then with its log: a log another core writes meanwhile
    // only counts further.
    sqlite3* alone = nullptr;
    long long stored = 0;
    if (sqlite3_open_v2(immutableUri(file_).c_str(), &alone,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK)
        stored = writes(alone);
    sqlite3_close_v2(alone);
    return writes(db_) < stored;
}

int HistoryStore::readHeader(Header& h) {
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

HistoryStore::Problem HistoryStore::checkSchema() {
    Header h;
    int rc = SQLITE_ROW;
    if (!exec("BEGIN")) return lastProblem();
    rc = readHeader(h);
    exec("COMMIT");
    if (rc != SQLITE_ROW) return problemOf(rc);
    if (h.empty()) {
        if (mode_ == HistoryMode::Read) return {};
        if (!exec("PRAGMA journal_mode=WAL")) return lastProblem();
        const std::string sql = std::string(SCHEMA) + SKIPPED_SCHEMA + REPORT_SCHEMA +
                                "PRAGMA application_id = " + std::to_string(APPLICATION_ID) +
                                "; PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + ";";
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

HistoryStore::Problem HistoryStore::addReports() {
    const std::string sql = std::string(REPORT_SCHEMA) +
                            "PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + ";";
    return transaction([&] { return exec(sql.c_str()); });
}

} // namespace kyr::store
