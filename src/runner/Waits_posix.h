// POSIX only, inside the runner: the small waits its Linux files share.
#pragma once

#include "RunnerPlatform.h"

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace talvix::runner {

// A signal is a pipe that becomes readable once it is set.
struct Signal::Native {
    int fds[2] = {-1, -1}; // readable once set
    std::atomic<bool> set{false};
};

void closeFd(int& fd);
// poll() that restarts after a signal with what is left of the time.
int pollFor(pollfd* fds, nfds_t count, uint32_t ms);
bool readable(const pollfd& p);

} // namespace talvix::runner
