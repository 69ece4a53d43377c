/*
 * Holds a lock as an open file handle and moves a finished file over another.
 */
#include "watch/WatchFile.h"

#include "support/WideText.h"

#include <windows.h>

namespace kyr {

std::unique_ptr<WatchLock> WatchLock::take(const std::string& path) {
    // Opened without sharing: a second run's open fails while this one holds it.
    const HANDLE file =
        CreateFileW(talvix::support::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<WatchLock>(
        new WatchLock(static_cast<long long>(reinterpret_cast<INT_PTR>(file))));
}

WatchLock::~WatchLock() {
    // Closing the handle ends the lock; the file stays on disk, and OPEN_ALWAYS opens it again
    // next time.
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle_)));
}

bool replaceWatchFile(const std::string& from, const std::string& to) {
    // The flag lets the move succeed when `to` already exists; without MOVEFILE_COPY_ALLOWED, a
    // move to another volume fails.
    return MoveFileExW(talvix::support::widen(from).c_str(), talvix::support::widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}

} // namespace kyr
