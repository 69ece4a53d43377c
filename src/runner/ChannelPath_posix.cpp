#include "ChannelPath.h"

#include <cstdlib>
#include <unistd.h>

namespace talvix::runner {

std::string channelDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return runtime;
    return "/tmp/talvix-" + std::to_string(static_cast<unsigned long>(getuid()));
}

std::string channelPath(const std::string& shortName) {
    return channelDirectory() + "/" + shortName;
}

} // namespace talvix::runner
