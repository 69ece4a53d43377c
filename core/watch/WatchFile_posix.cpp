#include "watch/WatchFile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kyr {

std::unique_ptr<WatchLock> WatchLock::take(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    // flock, not fcntl's locks: those are the process's, and a second open in it would drop them.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<WatchLock>(new WatchLock(fd));
}

WatchLock::~WatchLock() {
    close(static_cast<int>(handle_));
}

bool replaceWatchFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace kyr
