// The disk history's store: an SQLite database in the user's own state folder, which holds only
// the disks' figures. Bounded: one sample a disk an hour, every sample of the last 30 days and
// one a day before them, none older than two years, and at most HISTORY_SIZE_LIMIT bytes.
#pragma once

#include "history/History.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kyr {

constexpr std::size_t HISTORY_SIZE_LIMIT = 8u << 20;

// The folder of the store (made where missing), or empty with why there is none. Each platform
// supplies it.
struct HistoryFolder {
    std::string path;
    std::string why;
};
HistoryFolder historyFolder();
// Makes the folder where it is missing; empty, or why it cannot be written ("permission denied").
std::string makeHistoryFolder(const std::string& folder);
// folder/history.sqlite, with the platform's separator.
std::string historyFile(const std::string& folder);
// Paths in UTF-8.
bool historyFileExists(const std::string& path);
bool renameHistoryFile(const std::string& from, const std::string& to);
bool removeHistoryFile(const std::string& path);
// What the system's error number (SQLite's sqlite3_system_errno) says, in words.
std::string systemErrorText(int error);
// The file's first `most` bytes (all of it where it is shorter); empty where it cannot be read.
std::string readHistoryFile(const std::string& path, std::size_t most);
// The file's size in bytes; 0 where it is missing.
unsigned long long historyFileSize(const std::string& path);
// The full paths of the files beside `path` whose names begin with its own and then `suffix`.
std::vector<std::string> historyFilesBeside(const std::string& path, const std::string& suffix);
// Readies the store's file for SQLite to open: never through a symbolic link, made the user's
// own (0600) where `create` and it is missing, and it and the files SQLite keeps beside it
// narrowed to the user where they are wider. Empty, or why it is not to be opened.
std::string prepareHistoryFile(const std::string& path, bool create);

enum class HistoryMode {
    Record, // reads and adds this run's samples
    Read,   // reads only, and changes nothing on disk
};

// The store at `file`, at the clock `now`; none where `why` says why there is none (`file` then
// names where it would be, or is empty where that is not known either).
std::shared_ptr<RunHistory> openHistory(const std::string& file, UnixTime now, HistoryMode mode,
                                        const std::string& why = {});
// The user's store.
std::shared_ptr<RunHistory> userHistory(UnixTime now, HistoryMode mode);

// The disk's samples as CSV lines, header first, oldest first; empty where it has none.
std::vector<std::string> historyCsv(RunHistory& history, const DiskIdentity& disk);

} // namespace kyr

namespace kyr {

// What `kyr history` prints: {"history": [...]}, one entry for each disk of the document that
// the store has samples of, with its name (or index), model, serial, first sample's time, number
// of samples and the samples as CSV lines ("csv").
Json historyDocument(const Json& document, RunHistory& history);

} // namespace kyr
