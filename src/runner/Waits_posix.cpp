// The runner's waits on Linux: signals a thread waits on beside its descriptors, the tick
// counter and the worker threads.
#include "Waits_posix.h"
#include "RunnerPlatform.h"
#include "support/FpuMode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace talvix::runner {

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// poll() that restarts after a signal with what is left of the time.
int pollFor(pollfd* fds, nfds_t count, uint32_t ms) {
    using Clock = std::chrono::steady_clock;
    const bool forever = ms == WAIT_FOREVER;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : ms);
    for (;;) {
        int timeout = -1;
        if (!forever) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        const int r = poll(fds, count, timeout);
        if (r >= 0 || errno != EINTR) return r;
    }
}

bool readable(const pollfd& p) {
    return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

Signal::Signal() : native_(std::make_unique<Native>()) {
    // Without its pipe a signal could never wake a wait: no run then.
    if (pipe2(native_->fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category());
}

Signal::~Signal() {
    closeFd(native_->fds[0]);
    closeFd(native_->fds[1]);
}

void Signal::set() {
    if (native_->set.exchange(true)) return;
    const char byte = 1;
    (void)!write(native_->fds[1], &byte, 1);
}

bool Signal::isSet() const {
    return native_->set.load();
}

bool Signal::wait(uint32_t ms) const {
    if (isSet()) return true;
    pollfd p = {native_->fds[0], POLLIN, 0};
    return pollFor(&p, 1, ms) > 0 || isSet();
}

int Signal::waitFirst(const Signal& a, const Signal& b) {
    pollfd p[2] = {{a.native_->fds[0], POLLIN, 0}, {b.native_->fds[0], POLLIN, 0}};
    while (!a.isSet() && !b.isSet())
        pollFor(p, 2, WAIT_FOREVER);
    return a.isSet() ? 0 : 1;
}

namespace {

uint64_t monotonicMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace

Stopwatch::Stopwatch() : start_(monotonicMs()) {}

uint64_t Stopwatch::elapsedMs() const {
    return monotonicMs() - start_;
}

bool startWorker(std::function<void()> body) {
    // A worker may outlive the run that started it: the module stays loaded for good once one
    // has run, so that unloading it can never leave a thread in freed code.
    static const bool pinned = [] {
        Dl_info info = {};
        if (dladdr(reinterpret_cast<void*>(&startWorker), &info) != 0 && info.dli_fname != nullptr)
            dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return true;
    }();
    (void)pinned;
    try {
        std::thread([body = std::move(body)] {
            const support::FpuScope fpu;
            body();
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace talvix::runner
