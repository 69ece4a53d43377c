// The store's statements, kept a connection, and what their results say.
#include "history/StoreParts.h"

#include <algorithm>

namespace kyr::store {

// The kept statements go first: sqlite3_close_v2 leaves a connection half open for as long as one
// of its statements lives.
void HistoryStore::close() {
    statements_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// A statement stopped on a row holds its read open; resetting ends that while keeping it prepared
// for the next use.
void HistoryStore::releaseStatements() {
    for (auto& [sql, statement] : statements_)
        statement->again();
}

// The same text gives the same Statement, reset, so a second call with it ends a read still
// running on the first.
Statement& HistoryStore::cached(const std::string& sql) {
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

bool HistoryStore::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Tells whether there is a row, and notes on the way why there is none: damage, or the first
// input/output fault, which later ones don't replace. Busy and a plain end leave no trace here.
bool HistoryStore::read(int rc) {
    if (rc == SQLITE_ROW) return true;
    if (const Problem p = problemOf(rc); p.fault == Fault::Damage)
        damaged_ = "damaged";
    else if (p.fault == Fault::Io && io_.empty())
        io_ = p.why;
    return false;
}

HistoryStore::Problem HistoryStore::problemOf(int rc) {
    // The low byte is the primary code: SQLITE_IOERR_READ, 266, gives 10, SQLITE_IOERR.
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

// The most telling reason wins: the system's error, then the folder's, then SQLite's general text.
std::string HistoryStore::cause(int rc) {
    if (const int error = db_ ? sqlite3_system_errno(db_) : 0; error != 0)
        return systemErrorText(error);
    // SQLite found the file not to be written as it opened it: the folder says why.
    if ((rc & 0xFF) == SQLITE_READONLY || (rc & 0xFF) == SQLITE_CANTOPEN)
        if (std::string why = makeHistoryFolder(folderOf(file_)); !why.empty()) return why;
    return sqlite3_errstr(rc);
}

std::string HistoryStore::ioNote(const char* what, const std::string& why) {
    return std::string("the store could not be ") + what + " (" + why +
           "): it is kept as it is, and this run has no history";
}

std::string HistoryStore::failure() {
    // This is the connection's latest error, so ask before another call, such as a ROLLBACK,
    // replaces it.
    const int rc = sqlite3_errcode(db_);
    if (rc == SQLITE_FULL) return "no history this run: the disk is full";
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return BUSY_NOTE;
    return "this run's sample was not kept (" + cause(rc) + "): the store is kept as it is";
}

} // namespace kyr::store
