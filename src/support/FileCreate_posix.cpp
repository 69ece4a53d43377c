#include "FileCreate.h"
#include "WriteAll_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvix::support {

bool writeAll(int fd, std::string_view bytes) {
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

bool createNewFile(const std::string& path, const std::string& bytes) {
    // O_EXCL fails on an existing name, a symbolic link included.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool wrote = writeAll(fd, bytes);
    const bool closed = close(fd) == 0;
    if (wrote && closed) return true;
    unlink(path.c_str()); // the file this call created, nobody else's
    return false;
}

} // namespace talvix::support
