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
#include "PipeRunner.h"
#include "Program_posix.h"
#include "RunnerPlatform.h"
#include "Waits_posix.h"
#include "channel/ChannelPath.h"
#include "support/SystemError.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace talvix::runner {

namespace {

constexpr size_t READ_BLOCK_BYTES = 64 * 1024;
// How often a program's end is looked for where nothing shows it.
constexpr uint32_t END_LOOK_MS = 20;

} // namespace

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
    ChildProgram program;
    std::string failure; // the system's words for the last step that failed
    std::vector<char> block = std::vector<char>(READ_BLOCK_BYTES);

    explicit State(const Signal& c) : cancel(c) {}

    bool fail(int error) {
        failure = support::systemErrorWords(error);
        return false;
    }

    // Waits until fd is readable; cancel wins, then fd, then the child's end.
    Step waitFor(int fd) {
        pollfd p[3] = {
            {cancel.native().fds[0], POLLIN, 0}, {fd, POLLIN, 0}, {program.childEnd, POLLIN, 0}};
        const nfds_t count = program.childEnd >= 0 ? 3 : 2;
        // With nothing that shows the end (no end pipe, or one the program closed while it
        // ran), it is looked for now and then.
        const bool lookForEnd = count == 2 && program.child > 0;
        for (;;) {
            const int ready = pollFor(p, count, lookForEnd ? END_LOOK_MS : WAIT_FOREVER);
            if (ready < 0) return Step::failed;
            if (ready == 0) {
                if (program.exited()) return Step::processEnded;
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
                if (program.endIsPidfd || program.exited()) return Step::processEnded;
                closeFd(program.childEnd); // its end is no longer known: it is never signalled
                return waitFor(fd);
            }
        }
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

bool Channel::start(const std::string& exename) {
    State& s = *state_;
    const int error = s.program.start(exename, s.shortName);
    return error == 0 || s.fail(error);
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
    return s.program.child > 0 && peer.pid == s.program.child && peer.uid == geteuid();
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
    return state_->program.ended(end);
}

Step Channel::awaitProgramEnd() {
    State& s = *state_;
    if (s.program.child <= 0) return Step::failed;
    ProgramEnd end;
    if (s.program.childEnd >= 0) {
        pollfd p[2] = {{s.cancel.native().fds[0], POLLIN, 0}, {s.program.childEnd, POLLIN, 0}};
        if (pollFor(p, 2, WAIT_FOREVER) < 0) return Step::failed;
        if (readable(p[0]) || s.cancel.isSet()) return Step::cancelled;
        if (s.program.ended(end)) return Step::processEnded;
    }
    // The end pipe closed by the program itself, or none: its end is looked for now and then.
    while (!s.program.ended(end))
        if (s.cancel.wait(10)) return Step::cancelled;
    return Step::processEnded;
}

void Channel::stopProgram() {
    if (state_->program.child > 0) state_->program.kill();
}

void Channel::finishProgram(uint32_t ms) {
    State& s = *state_;
    if (s.program.child <= 0) return;
    if (s.program.childEnded(ms)) return;
    s.program.kill();
    s.program.reap();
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
