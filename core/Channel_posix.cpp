/*
 * Delivers a document to the plugin over a Unix domain socket, found by the short name. It
 * connects first, then builds the document and sends it whole; the result tells a failed
 * connection from a failed write.
 */
#include "Channel.h"

#include "runner/ChannelPath.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kyr {

namespace {

class Socket {
  public:
    // Close-on-exec keeps the descriptor from being inherited by programs this process starts.
    Socket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

bool connectTo(int fd, const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit as well: where sun_path has 108 bytes, the longest path is
    // 107.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int rc;
    do
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool writeAll(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        // No SIGPIPE when the plugin has gone: the write fails instead.
        const ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // send may take only part of the text, so the loop goes on from the first byte not yet
        // sent.
        at += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

Delivery deliver(const std::string& shortName, const std::function<std::string()>& document) {
    Socket socket;
    if (socket.get() < 0 || !connectTo(socket.get(), talvix::runner::channelPath(shortName)))
        return Delivery::CannotOpen;
    // The document is made only once the connection stands, so a failed connection costs no work
    // on it.
    return writeAll(socket.get(), document()) ? Delivery::Written : Delivery::CannotWrite;
}

} // namespace kyr
