// The core program as the runner's child on Linux.
#include "Program_posix.h"
#include "PipeRunner_posix.h"
#include "RunnerPlatform.h"
#include "Waits_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace talvix::runner {

namespace {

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

int ChildProgram::start(const std::string& exename, std::string name) {
    std::string pipeWord = "PIPE";
    std::string program = exename;
    char* argv[] = {program.data(), pipeWord.data(), name.data(), nullptr};
    char* const* args = argv;

    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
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
        return pid < 0 ? forkError : error;
    }

    child = pid;
#ifdef SYS_pidfd_open
    if (usePidfds) childEnd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    endIsPidfd = childEnd >= 0;
    if (!endIsPidfd)
        childEnd = end[0];
    else
        closeFd(end[0]);
    return 0;
}

// Whether our child has ended, at once and without reaping it, and how.
bool ChildProgram::ended(ProgramEnd& end) const {
    if (child <= 0) return false;
    siginfo_t info = {};
    bool byPidfd = endIsPidfd; // kernels before 5.4 wait on no pidfd
    for (;;) {
        info = {};
        const int r =
            byPidfd ? waitid(static_cast<idtype_t>(3) /* P_PIDFD */, static_cast<id_t>(childEnd),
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

// Whether our child has ended, without reaping it (an id no longer ours counts as ended).
bool ChildProgram::exited() const {
    siginfo_t info = {};
    for (;;) {
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid != 0;
        if (errno != EINTR) return true; // ECHILD: the host has reaped it already
    }
}

// True once the child has ended (it is then reaped), waiting up to ms.
bool ChildProgram::childEnded(uint32_t ms) {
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
void ChildProgram::kill() {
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
void ChildProgram::reap() {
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
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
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

} // namespace talvix::runner
