#include "ChannelPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace talvix::runner {

std::string channelDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return runtime;
    return "/tmp/talvix-" + std::to_string(static_cast<unsigned long>(getuid()));
}

std::string channelPath(const std::string& shortName) {
    return channelDirectory() + "/" + shortName;
}

bool prepareChannelDirectory() {
    const std::string dir = channelDirectory();
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st = {};
    if (lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace talvix::runner
