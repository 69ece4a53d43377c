// The runner's platform part on Linux: a Unix-domain socket in a directory only this user can
// reach, the program started without a shell, its end seen through a pidfd (or, on kernels
// without, through a pipe of its own).
//
// Signals: a process id alone names our program only while it is our unreaped child. A host
// may reap its own children or ignore SIGCHLD, and then the id is free the moment the program
// ends. So the program is signalled through its pidfd, which cannot reach another process;
// without a pidfd, only while its end pipe is open and waitid (without reaping) shows it
// running as our child; otherwise not at all. Reaping likewise touches only that process.
//
// The host's end: the program gets a parent-death signal. That signal follows the thread that
// started the program, not the process; the worker that starts it lives until it has reaped
// it, so the signal comes only when the whole host goes.
#include "PipeRunner_posix.h"
#include "ChannelPath.h"
#include "PipeRunner.h"
#include "RunnerPlatform.h"
#include "support/FpuMode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace talvix::runner {

namespace {

constexpr size_t READ_BLOCK_BYTES = 64 * 1024;
// How often a program's end is looked for where nothing shows it.
constexpr uint32_t END_LOOK_MS = 20;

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

// The system's words for an error number.
std::string systemWords(int error) {
    char buffer[256] = {};
    // The GNU form returns its text, which may or may not be the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text != nullptr ? text : "error " + std::to_string(error);
}

// A signal's name ("SIGSEGV"), or "" for one without.
std::string signalName(int sig) {
    static const struct {
        int number;
        const char* name;
    } names[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                 {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
                 {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
                 {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                 {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
                 {SIGSYS, "SIGSYS"},   {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}};
    for (const auto& n : names)
        if (n.number == sig) return n.name;
    return {};
}

bool readable(const pollfd& p) {
    return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::atomic<bool> usePidfds{true};

// The signals a host commonly ignores: back at their defaults in the program, since an
// ignored signal stays ignored across exec.
constexpr int DEFAULT_SIGNALS[] = {SIGPIPE, SIGCHLD, SIGHUP,  SIGINT, SIGQUIT,
                                   SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};

// In the child between fork and exec: only async-signal-safe calls. Reports errno through
// report (close-on-exec, so an exec that works closes it with nothing written).
[[noreturn]] void becomeProgram(const char* path, char* const argv[], int report, int endWrite,
                                pid_t host) {
    const auto fail = [report] {
        const int e = errno;
        (void)!write(report, &e, sizeof e);
        _exit(127);
    };
    // Ended with the host (see the file's head).
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
    if (getppid() != host) _exit(127); // the host ended before the signal was armed
    // No handler of the host's runs here: every caught signal goes back to its default before
    // the signals the host blocked (all, around fork) are let through.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) != 0) continue;
        const bool caught = (old.sa_flags & SA_SIGINFO) != 0 ||
                            (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
        if (caught) sigaction(sig, &dfl, nullptr);
    }
    for (int sig : DEFAULT_SIGNALS)
        sigaction(sig, &dfl, nullptr);
    // Descriptors: standard input, output and error on /dev/null, the end pipe (if any) as 3,
    // nothing else of the host's.
    if (report <= 3) {
        const int moved = fcntl(report, F_DUPFD_CLOEXEC, 4);
        if (moved < 0) _exit(127);
        close(report);
        report = moved;
    }
    int first = 3;
    if (endWrite >= 0) {
        if (endWrite == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(endWrite, 3) != 3) fail();
        first = 4;
    }
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) fail();
    for (int fd = 0; fd < 3; ++fd)
        if (dup2(null, fd) != fd) fail();
            // Marked close-on-exec rather than closed, so that report stays open until the exec.
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
    {
        rlimit limit = {};
        const long top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                             ? static_cast<long>(limit.rlim_cur)
                             : 65536;
        for (int fd = first; fd < top; ++fd)
            if (fd != report) close(fd);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, environ);
    fail();
    _exit(127);
}

} // namespace

void setPidfdsForTests(bool use) {
    usePidfds = use;
}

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

// This process's turn at its channel name, which every copy of the module in the process
// shares (a host may load two: two folders, two names). A lock on a file beside the socket:
// flock locks belong to the open file, so two copies exclude each other even within one
// process, and a lock dies with its process. The copy whose turn ends removes the file before
// it unlocks; whoever then finds its locked file gone takes the turn on the new one.
class ChannelTurn {
  public:
    // done once it is ours; cancelled when the cancel signal comes first.
    Step take(const Signal& cancel, const std::string& path) {
        for (;;) {
            fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ < 0) return Step::failed;
            while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && errno != EINTR) return give(), Step::failed;
                if (cancel.wait(5)) return give(), Step::cancelled;
            }
            struct stat held = {}, named = {};
            if (fstat(fd_, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                path_ = path;
                return Step::done;
            }
            closeFd(fd_);
        }
    }
    void give() {
        if (fd_ < 0) return;
        if (!path_.empty()) unlink(path_.c_str());
        path_.clear();
        closeFd(fd_);
    }
    ~ChannelTurn() { give(); }

  private:
    int fd_ = -1;
    std::string path_; // set while the turn is ours
};

struct Channel::State {
    const Signal& cancel;
    std::string shortName;
    std::string path;
    ChannelTurn turn;
    bool bound = false;
    dev_t boundDevice = 0; // the socket this run made, so that only that one is removed
    ino_t boundInode = 0;
    int listener = -1;
    int connection = -1;
    pid_t child = -1;  // started and not yet reaped
    int childEnd = -1; // readable once the child has ended: its pidfd, or the end pipe
    bool endIsPidfd = false;
    std::string failure; // the system's words for the last step that failed
    std::vector<char> block = std::vector<char>(READ_BLOCK_BYTES);

    explicit State(const Signal& c) : cancel(c) {}

    bool fail(int error) {
        failure = systemWords(error);
        return false;
    }

    // Whether our child has ended, at once and without reaping it, and how.
    bool ended(ProgramEnd& end) const {
        if (child <= 0) return false;
        siginfo_t info = {};
        bool byPidfd = endIsPidfd; // kernels before 5.4 wait on no pidfd
        for (;;) {
            info = {};
            const int r =
                byPidfd
                    ? waitid(static_cast<idtype_t>(3) /* P_PIDFD */, static_cast<id_t>(childEnd),
                             &info, WEXITED | WNOHANG | WNOWAIT)
                    : waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
            if (r == 0) break;
            if (errno == EINTR) continue;
            if (errno == EINVAL && byPidfd) {
                byPidfd = false;
                continue;
            }
            end = {}; // ECHILD: the host has reaped it; how it ended is gone with it
            return true;
        }
        if (info.si_pid == 0) return false;
        if (info.si_code == CLD_EXITED) {
            end = {ProgramEnd::exited, static_cast<uint32_t>(info.si_status), {}};
        } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
            end = {ProgramEnd::signalled, static_cast<uint32_t>(info.si_status),
                   signalName(info.si_status)};
        } else {
            end = {};
        }
        return true;
    }

    // Waits until fd is readable; cancel wins, then fd, then the child's end.
    Step waitFor(int fd) {
        pollfd p[3] = {{cancel.native().fds[0], POLLIN, 0}, {fd, POLLIN, 0}, {childEnd, POLLIN, 0}};
        const nfds_t count = childEnd >= 0 ? 3 : 2;
        // With nothing that shows the end (no end pipe, or one the program closed while it
        // ran), it is looked for now and then.
        const bool lookForEnd = count == 2 && child > 0;
        for (;;) {
            const int ready = pollFor(p, count, lookForEnd ? END_LOOK_MS : WAIT_FOREVER);
            if (ready < 0) return Step::failed;
            if (ready == 0) {
                if (exited()) return Step::processEnded;
                continue;
            }
            if (readable(p[0]) || cancel.isSet()) return Step::cancelled;
            if (std::any_of(p, p + count, [](const pollfd& q) { return q.revents & POLLNVAL; }))
                return Step::failed;
            if (readable(p[1])) return Step::done;
            if (count == 3 && readable(p[2])) {
                // The end pipe also closes when the program closes it itself, and an ending
                // program closes it before waitid shows its end: it is the end only once
                // waitid says so; otherwise the pipe tells no more.
                if (endIsPidfd || exited()) return Step::processEnded;
                closeFd(childEnd); // its end is no longer known: it is never signalled
                return waitFor(fd);
            }
        }
    }

    // Whether our child has ended, without reaping it (an id no longer ours counts as ended).
    bool exited() const {
        siginfo_t info = {};
        for (;;) {
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
                return info.si_pid != 0;
            if (errno != EINTR) return true; // ECHILD: the host has reaped it already
        }
    }

    // True once the child has ended (it is then reaped), waiting up to ms.
    bool childEnded(uint32_t ms) {
        const Stopwatch clock;
        const auto left = [&]() -> uint32_t {
            if (ms == WAIT_FOREVER) return WAIT_FOREVER;
            const uint64_t spent = clock.elapsedMs();
            return spent >= ms ? 0 : static_cast<uint32_t>(ms - spent);
        };
        if (childEnd >= 0) {
            pollfd p = {childEnd, POLLIN, 0};
            if (pollFor(&p, 1, ms) <= 0) return false;
        }
        // Without a pidfd: the end pipe closed, or none could be made; waitid settles it.
        while (!endIsPidfd && !exited()) {
            if (left() == 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(10, left())));
        }
        reap();
        return true;
    }

    // Ends our child. Only through its pidfd, or, without one, while its end pipe is open (so
    // the program still runs: its id is not free) and waitid shows it running as our child:
    // never a bare id that may have passed to another process.
    void kill() {
        if (endIsPidfd) {
#ifdef SYS_pidfd_send_signal
            syscall(SYS_pidfd_send_signal, childEnd, SIGKILL, nullptr, 0);
#endif
            return; // ESRCH: it has ended; nothing else can be hit
        }
        if (childEnd < 0) return; // its end is not known: its id may be another's
        pollfd p = {childEnd, POLLIN, 0};
        if (poll(&p, 1, 0) == 0 && !exited()) ::kill(child, SIGKILL);
    }

    // Reaps our child once it has ended, and never another process: a host that reaps its
    // children or ignores SIGCHLD may have reaped ours already, and its id may now name a
    // child of the host's. With a pidfd the wait is on that very process; without, only a
    // zombie of that id is reaped (a zombie's id cannot pass on), right after its end.
    void reap() {
        if (childEnd >= 0) {
            // After SIGKILL the end comes at once; a descendant that holds the end pipe open
            // is given a few seconds.
            pollfd p = {childEnd, POLLIN, 0};
            pollFor(&p, 1, endIsPidfd ? WAIT_FOREVER : 5000);
        }
        siginfo_t info = {};
        if (endIsPidfd) {
            constexpr idtype_t P_PIDFD_ID = static_cast<idtype_t>(3); // kernels from 5.4
            while (waitid(P_PIDFD_ID, static_cast<id_t>(childEnd), &info, WEXITED) < 0 &&
                   errno == EINTR) {
            }
        } else {
            // Its descriptors close a moment before it becomes a zombie: a few seconds for that.
            const Stopwatch clock;
            for (;;) {
                info = {};
                if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) !=
                    0) {
                    if (errno == EINTR) continue;
                    break; // ECHILD: the host has reaped it
                }
                if (info.si_pid == child) {
                    int status = 0;
                    while (waitpid(child, &status, WNOHANG) < 0 && errno == EINTR) {
                    }
                    break;
                }
                if (clock.elapsedMs() > 5000) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        child = -1;
        closeFd(childEnd);
        endIsPidfd = false;
    }
};

Channel::Channel(const Signal& cancel) : state_(std::make_unique<State>(cancel)) {}

Channel::~Channel() {
    close();
    finishProgram(0);
}

bool Channel::open() {
    State& s = *state_;
    if (!prepareChannelDirectory()) return s.fail(errno);
    s.shortName = shortChannelName(static_cast<uint32_t>(getpid()));
    s.path = channelPath(s.shortName);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (s.path.size() >= sizeof address.sun_path) return s.fail(ENAMETOOLONG);
    std::copy(s.path.begin(), s.path.end(), address.sun_path);
    if (s.turn.take(s.cancel, s.path + ".turn") != Step::done) return s.fail(errno);

    // Left behind by a run of this process that could not remove it: the directory is ours
    // alone, and the turn is ours, so a socket of this name is a stale one.
    struct stat st = {};
    if (lstat(s.path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return s.fail(EEXIST);
        if (unlink(s.path.c_str()) != 0) return s.fail(errno);
    }
    s.listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.listener < 0) return s.fail(errno);
    if (bind(s.listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return s.fail(errno);
    s.bound = true;
    if (lstat(s.path.c_str(), &st) == 0) s.boundDevice = st.st_dev, s.boundInode = st.st_ino;
    return listen(s.listener, 1) == 0 || s.fail(errno);
}

namespace {} // namespace

bool Channel::start(const std::string& exename) {
    State& s = *state_;
    std::string pipeWord = "PIPE";
    std::string program = exename;
    char* argv[] = {program.data(), pipeWord.data(), s.shortName.data(), nullptr};
    char* const* args = argv;

    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) return s.fail(errno);
    int end[2] = {-1, -1};
    if (!usePidfds) (void)!pipe2(end, O_CLOEXEC); // without one the end is looked for now and then
    const pid_t host = getpid();
    // All signals blocked across fork: no handler of the host's runs in the child.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = fork();
    const int forkError = errno;
    if (pid == 0) becomeProgram(program.c_str(), args, report[1], end[1], host);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    closeFd(report[1]);
    closeFd(end[1]);
    int error = 0;
    ssize_t got = -1;
    if (pid > 0) {
        do {
            got = ::read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
    }
    closeFd(report[0]);
    if (pid < 0 || got > 0) {
        closeFd(end[0]);
        if (pid > 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        return s.fail(pid < 0 ? forkError : error);
    }

    s.child = pid;
#ifdef SYS_pidfd_open
    if (usePidfds) s.childEnd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    s.endIsPidfd = s.childEnd >= 0;
    if (!s.endIsPidfd)
        s.childEnd = end[0];
    else
        closeFd(end[0]);
    return true;
}

Step Channel::awaitConnection() {
    State& s = *state_;
    for (;;) {
        const Step step = s.waitFor(s.listener);
        if (step != Step::done) return step;
        s.connection = accept4(s.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (s.connection >= 0) return Step::done;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
            s.fail(errno);
            return Step::failed;
        }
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
    if (!s.bound) return s.turn.give();
    s.bound = false;
    struct stat st = {};
    if (lstat(s.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == s.boundDevice &&
        st.st_ino == s.boundInode)
        unlink(s.path.c_str());
    s.turn.give();
}

const std::string& Channel::failure() const {
    return state_->failure;
}

bool Channel::programEnded(ProgramEnd& end) {
    return state_->ended(end);
}

Step Channel::awaitProgramEnd() {
    State& s = *state_;
    if (s.child <= 0) return Step::failed;
    ProgramEnd end;
    if (s.childEnd >= 0) {
        pollfd p[2] = {{s.cancel.native().fds[0], POLLIN, 0}, {s.childEnd, POLLIN, 0}};
        if (pollFor(p, 2, WAIT_FOREVER) < 0) return Step::failed;
        if (readable(p[0]) || s.cancel.isSet()) return Step::cancelled;
        if (s.ended(end)) return Step::processEnded;
    }
    // The end pipe closed by the program itself, or none: its end is looked for now and then.
    while (!s.ended(end))
        if (s.cancel.wait(10)) return Step::cancelled;
    return Step::processEnded;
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
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            s.fail(errno);
            return {Step::failed, {}};
        }
        if (!mayWait) return {Step::wouldWait, {}};
        const Step step = s.waitFor(s.connection);
        if (step != Step::done) return {step, {}};
    }
}

} // namespace talvix::runner
