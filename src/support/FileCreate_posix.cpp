#include "FileCreate.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace talvix::support {

namespace {

int openFor(const std::string& path, bool replace) {
    // O_EXCL fails on an existing name, a symbolic link included.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), 0666);
}

} // namespace

FileWrite writeFile(const std::string& path, const std::string& bytes, bool replace) {
    int fd = openFor(path, replace);
    if (fd < 0 && replace && errno == EACCES) {
        // A read-only file: give its owner write permission, as clearing the read-only
        // attribute does; put back should it still not open.
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0 &&
            chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0) {
            fd = openFor(path, replace);
            if (fd < 0) chmod(path.c_str(), st.st_mode & 07777);
        }
    }
    if (fd < 0) return !replace && errno == EEXIST ? FileWrite::exists : FileWrite::failed;
    bool wrote = true;
    for (size_t done = 0; wrote && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            wrote = false;
    }
    const bool closed = close(fd) == 0;
    if (wrote && closed) return FileWrite::written;
    unlink(path.c_str()); // half written by this call
    return FileWrite::failed;
}

bool folderTakesNewFiles(const std::string& dir) {
    const std::string probe = dir + ".talvix-probe-" + std::to_string(getpid());
    const int fd = openFor(probe, false);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

} // namespace talvix::support
