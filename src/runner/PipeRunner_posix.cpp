// The runner's platform part on Linux: a Unix-domain socket in a directory only this user can
// reach, the program started with posix_spawn (no shell), its end seen through a pidfd.
#include "ChannelPath.h"
#include "PipeRunner.h"
#include "RunnerPlatform.h"
#include "support/FpuMode.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace talvix::runner {

namespace {

constexpr size_t READ_BLOCK_BYTES = 64 * 1024;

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

} // namespace

struct Signal::Native {
    int fds[2] = {-1, -1}; // readable once set
    std::atomic<bool> set{false};
};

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

struct Channel::State {
    const Signal& cancel;
    std::string shortName;
    std::string path;
    bool bound = false;
    dev_t boundDevice = 0; // the socket this run made, so that only that one is removed
    ino_t boundInode = 0;
    int listener = -1;
    int connection = -1;
    pid_t child = -1;  // started and not yet reaped
    int childEnd = -1; // pidfd: readable once the child has ended; -1 where the kernel has none
    std::vector<char> block = std::vector<char>(READ_BLOCK_BYTES);

    explicit State(const Signal& c) : cancel(c) {}

    // Waits until fd is readable; cancel wins, then fd, then the child's end.
    Step waitFor(int fd) {
        pollfd p[3] = {{cancel.native().fds[0], POLLIN, 0}, {fd, POLLIN, 0}, {childEnd, POLLIN, 0}};
        const nfds_t count = childEnd >= 0 ? 3 : 2;
        for (;;) {
            if (pollFor(p, count, WAIT_FOREVER) < 0) return Step::failed;
            if (readable(p[0]) || cancel.isSet()) return Step::cancelled;
            if (std::any_of(p, p + count, [](const pollfd& q) { return q.revents & POLLNVAL; }))
                return Step::failed;
            if (readable(p[1])) return Step::done;
            if (count == 3 && readable(p[2])) return Step::processEnded;
        }
    }

    // True once the child has ended (it is then reaped), waiting up to ms.
    bool childEnded(uint32_t ms) {
        if (childEnd >= 0) {
            pollfd p = {childEnd, POLLIN, 0};
            if (pollFor(&p, 1, ms) <= 0) return false;
        } else {
            // A kernel without pidfds: the only way left is to look now and then.
            const Stopwatch clock;
            for (;;) {
                int status = 0;
                const pid_t r = waitpid(child, &status, WNOHANG);
                if (r != 0 && !(r < 0 && errno == EINTR)) break;
                if (ms != WAIT_FOREVER && clock.elapsedMs() >= ms) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        reap();
        return true;
    }

    // Ends our child, still unreaped, so its id cannot have passed to another process.
    void kill() {
#ifdef SYS_pidfd_send_signal
        if (childEnd >= 0 && syscall(SYS_pidfd_send_signal, childEnd, SIGKILL, nullptr, 0) == 0)
            return;
#endif
        ::kill(child, SIGKILL);
    }

    void reap() {
        int status = 0;
        // ECHILD: a host that ignores SIGCHLD has it reaped already.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        child = -1;
        closeFd(childEnd);
    }
};

Channel::Channel(const Signal& cancel) : state_(std::make_unique<State>(cancel)) {}

Channel::~Channel() {
    close();
    finishProgram(0);
}

bool Channel::open() {
    State& s = *state_;
    if (!prepareChannelDirectory()) return false;
    s.shortName = shortChannelName(static_cast<uint32_t>(getpid()));
    s.path = channelPath(s.shortName);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (s.path.size() >= sizeof address.sun_path) return false;
    std::copy(s.path.begin(), s.path.end(), address.sun_path);

    // Left behind by a run of this process that could not remove it: the directory is ours
    // alone, and runs of one process never overlap, so a socket of this name is a stale one.
    struct stat st = {};
    if (lstat(s.path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || unlink(s.path.c_str()) != 0) return false;
    }
    s.listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.listener < 0) return false;
    if (bind(s.listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    s.bound = true;
    if (lstat(s.path.c_str(), &st) == 0) s.boundDevice = st.st_dev, s.boundInode = st.st_ino;
    return listen(s.listener, 1) == 0;
}

namespace {

// The spawned program closes every descriptor from 3 up. glibc 2.34 and later do that in one
// action; the older ones the module also runs on get one action per descriptor open now (the
// close of one closed meanwhile is no error).
bool addCloseFrom3(posix_spawn_file_actions_t& files) {
    using CloseFrom = int (*)(posix_spawn_file_actions_t*, int);
    static const auto closeFrom = reinterpret_cast<CloseFrom>(
        dlsym(RTLD_DEFAULT, "posix_spawn_file_actions_addclosefrom_np"));
    if (closeFrom != nullptr) return closeFrom(&files, 3) == 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return false;
    const int own = dirfd(dir);
    bool ok = true;
    while (const dirent* e = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd < 3 || fd == own) continue;
        ok = ok && posix_spawn_file_actions_addclose(&files, static_cast<int>(fd)) == 0;
    }
    closedir(dir);
    return ok;
}

} // namespace

bool Channel::start(const std::string& exename) {
    State& s = *state_;
    std::string pipeWord = "PIPE";
    std::string program = exename;
    char* argv[] = {program.data(), pipeWord.data(), s.shortName.data(), nullptr};

    // The program starts with no signal blocked, and with the signals a host commonly
    // ignores back at their defaults (an ignored signal stays ignored across exec).
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Nothing of the host's reaches it: not its descriptors that lack close-on-exec, nor its
    // standard input, output and error.
    posix_spawn_file_actions_t files;
    if (posix_spawn_file_actions_init(&files) != 0) {
        posix_spawnattr_destroy(&attr);
        return false;
    }
    const bool filesReady =
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&files, 1, 2) == 0 && addCloseFrom3(files);
    pid_t pid = -1;
    const int r =
        filesReady ? posix_spawn(&pid, exename.c_str(), &files, &attr, argv, environ) : -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (r != 0) return false;
    s.child = pid;
#ifdef SYS_pidfd_open
    s.childEnd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    return true;
}

Step Channel::awaitConnection() {
    State& s = *state_;
    for (;;) {
        const Step step = s.waitFor(s.listener);
        if (step != Step::done) return step;
        s.connection = accept4(s.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (s.connection >= 0) return Step::done;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return Step::failed;
    }
}

bool Channel::peerKnownAtConnection() const {
    return true; // the socket's credentials are those of the process that connected
}

bool Channel::peerIsOurProgram() {
    const State& s = *state_;
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (getsockopt(s.connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return s.child > 0 && peer.pid == s.child && peer.uid == geteuid();
}

bool Channel::dropPeer() {
    closeFd(state_->connection);
    return true;
}

void Channel::close() {
    State& s = *state_;
    closeFd(s.connection);
    closeFd(s.listener);
    if (!s.bound) return;
    s.bound = false;
    struct stat st = {};
    if (lstat(s.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == s.boundDevice &&
        st.st_ino == s.boundInode)
        unlink(s.path.c_str());
}

void Channel::stopProgram() {
    if (state_->child > 0) state_->kill();
}

void Channel::finishProgram(uint32_t ms) {
    State& s = *state_;
    if (s.child <= 0) return;
    if (s.childEnded(ms)) return;
    s.kill();
    s.reap();
}

Channel::Read Channel::read(bool mayWait) {
    State& s = *state_;
    for (;;) {
        const ssize_t got = ::read(s.connection, s.block.data(), s.block.size());
        if (got > 0) return {Step::done, {s.block.data(), static_cast<size_t>(got)}};
        if (got == 0) return {Step::endOfData, {}};
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return {Step::failed, {}};
        if (!mayWait) return {Step::wouldWait, {}};
        const Step step = s.waitFor(s.connection);
        if (step != Step::done) return {step, {}};
    }
}

} // namespace talvix::runner
