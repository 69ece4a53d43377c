/*
 * Connects to the runner's Unix-domain stream socket and sends bytes over it, retrying calls that
 * a signal interrupts.
 */
#include "channel/ChannelClient.h"

#include "channel/ChannelPath.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvix::runner {

ChannelClient::~ChannelClient() {
    close();
}

bool ChannelClient::connect(const std::string& shortName) {
    close();
    const std::string path = channelPath(shortName);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing NUL: where sun_path has 108 bytes, as on Linux, 107 fit
    // and 108 are refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    int rc;
    do
        rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool ChannelClient::write(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        // The kernel may take only part of the bytes, so the loop resumes at the first unsent one.
        const ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

void ChannelClient::close() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 here, a repeated close, as from connect or the destructor, does nothing.
    fd_ = -1;
}

} // namespace talvix::runner
