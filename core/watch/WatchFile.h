// The watch's files, each platform's way: one run at a time, and a file replaced whole.
#pragma once

#include <memory>
#include <string>

namespace kyr {

// Held while it lives; none where another process holds the lock at `path` (or it cannot be
// made). The system lets it go with the process, however that ends.
class WatchLock {
  public:
    static std::unique_ptr<WatchLock> take(const std::string& path);
    ~WatchLock();
    WatchLock(const WatchLock&) = delete;
    WatchLock& operator=(const WatchLock&) = delete;

  private:
    explicit WatchLock(long long handle) : handle_(handle) {}
    long long handle_;
};

// Puts `from` in the place of `to`, which may exist (UTF-8 paths).
bool replaceWatchFile(const std::string& from, const std::string& to);

} // namespace kyr
