#include "channel/ChannelPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace talvix::runner {

namespace {

// A real directory (no symlink), owned by us, closed to everyone else.
bool privateDirectory(const std::string& dir) {
    struct stat st = {};
    if (lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::string channelDirectory() {
    // Some sessions set it to a folder that is not ours alone (/tmp in some containers).
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && privateDirectory(runtime)) return runtime;
    return "/tmp/talvix-" + std::to_string(static_cast<unsigned long>(getuid()));
}

std::string channelPath(const std::string& shortName) {
    return channelDirectory() + "/" + shortName;
}

bool prepareChannelDirectory() {
    const std::string dir = channelDirectory();
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return privateDirectory(dir);
}

} // namespace talvix::runner
