// POSIX only: the client's end of the runner's channel, as the core program uses it (and the
// runner tests' fake core).
#pragma once

#include <string>
#include <string_view>

namespace talvix::runner {

class ChannelClient {
  public:
    ChannelClient() = default;
    ~ChannelClient();
    ChannelClient(const ChannelClient&) = delete;
    ChannelClient& operator=(const ChannelClient&) = delete;

    // Connects to the socket at channelPath(shortName).
    bool connect(const std::string& shortName);
    // Writes all of bytes; false once the runner has gone (no SIGPIPE).
    bool write(std::string_view bytes);
    void close();
    int descriptor() const { return fd_; }

  private:
    int fd_ = -1;
};

} // namespace talvix::runner
