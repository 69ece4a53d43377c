#include "LocalFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvix::plugin {

namespace {

bool writeAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

} // namespace

LocalWrite writeLocalFile(const std::string& path, const std::string& bytes, bool overwrite) {
    // O_EXCL asks and creates in one step: an existing file is never opened for writing.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return !overwrite && errno == EEXIST ? LocalWrite::exists : LocalWrite::failed;
    const bool ok = writeAll(fd, bytes);
    return close(fd) == 0 && ok ? LocalWrite::written : LocalWrite::failed;
}

} // namespace talvix::plugin
