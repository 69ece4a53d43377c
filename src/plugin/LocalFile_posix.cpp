#include "LocalFile.h"

#include "support/WriteAll_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvix::plugin {

LocalWrite writeLocalFile(const std::string& path, const std::string& bytes, bool overwrite) {
    // O_EXCL asks and creates in one step: an existing file is never opened for writing.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return !overwrite && errno == EEXIST ? LocalWrite::exists : LocalWrite::failed;
    const bool ok = support::writeAll(fd, bytes);
    return close(fd) == 0 && ok ? LocalWrite::written : LocalWrite::failed;
}

} // namespace talvix::plugin
