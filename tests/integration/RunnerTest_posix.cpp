// The runner's Linux part: the socket's directory and its removal.
#include "RunnerTest.h"

#include "channel/ChannelPath.h"
#include "runner/PipeRunner_posix.h"
#include "runner/RunnerHooks.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

extern char** environ;

using namespace talvix;
using talvix::test::CoreFolder;

namespace talvix::test {

bool processExists(unsigned long pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

double cpuMs() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace talvix::test

namespace {

namespace fs = std::filesystem;

// XDG_RUNTIME_DIR for one test, restored after it.
class RuntimeDir {
  public:
    explicit RuntimeDir(const fs::path& dir) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old, hadOld_ = true;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    ~RuntimeDir() {
        if (hadOld_)
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

  private:
    std::string old_;
    bool hadOld_ = false;
};

// This process's open descriptors.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Children of this process, ended and not yet reaped.
int zombieChildren() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // pid (comm) state ppid: comm may hold blanks, so read from its closing parenthesis.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == getpid() && state == 'Z') ++n;
    }
    return n;
}

std::string socketPath() {
    return runner::channelPath(runner::shortChannelName(test::currentProcessId()));
}

} // namespace

TEST(RunnerPosix, TheSocketLiesInTheUsersOwnDirectoryAndIsRemovedAfterTheRun) {
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite ok\n");
    const fs::path base =
        fs::temp_directory_path() / ("talvix-runtime-" + std::to_string(test::currentProcessId()));
    fs::remove_all(base);
    fs::create_directories(base);
    const fs::path fallback = "/tmp/talvix-" + std::to_string(getuid());
    struct Case {
        const char* name;
        std::function<fs::path()> prepare; // gives the directory to use
        bool used;                         // or the private one in /tmp instead
    };
    const auto directory = [&](const char* name, mode_t mode) {
        fs::create_directory(base / name);
        chmod((base / name).c_str(), mode);
        return base / name;
    };
    const Case cases[] = {
        {"ours, mode 0700", [&] { return directory("private", 0700); }, true},
        // Not made by us: that is the session's task.
        {"missing", [&] { return base / "new"; }, false},
        {"others may enter it", [&] { return directory("open", 0711); }, false},
        {"everyone's (as /tmp)", [&] { return directory("shared", 01777); }, false},
        {"a symlink to a private directory",
         [&] {
             fs::create_directory_symlink(directory("target", 0700), base / "link");
             return base / "link";
         },
         false},
        {"not a directory",
         [&] {
             std::ofstream(base / "file") << "x";
             return base / "file";
         },
         false},
    };
    for (const Case& c : cases) {
        const fs::path dir = c.prepare();
        const RuntimeDir runtime(dir);
        EXPECT_EQ(fs::path(runner::channelDirectory()), c.used ? dir : fallback) << c.name;
        EXPECT_EQ(test::run(folder, 10000, 50).output, "ok") << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath()))) << c.name;
    }
    EXPECT_FALSE(fs::exists(base / "new"));
    EXPECT_EQ(folder.coreStarts(), static_cast<int>(std::size(cases)));
    fs::remove_all(base);
}

TEST(RunnerPosix, WithoutARuntimeDirectoryAPrivateOneInTmp) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(runner::channelDirectory(), "/tmp/talvix-" + std::to_string(getuid()));
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite ok\n");
    EXPECT_EQ(test::run(folder, 10000, 50).output, "ok");
    struct stat st = {};
    EXPECT_EQ(lstat(runner::channelDirectory().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    if (old != nullptr) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(RunnerPosix, TheProgramGetsNoneOfTheHostsDescriptors) {
    CoreFolder folder;
    folder.installFakeCore("connect\ninherited\n");
    // As a host's: a descriptor without close-on-exec.
    const int leaked = open("/dev/zero", O_RDONLY);
    ASSERT_GE(leaked, 3);
    EXPECT_EQ(test::run(folder, 10000, 50).output, "0=/dev/null 1=/dev/null 2=/dev/null");
    close(leaked);
}

TEST(RunnerPosix, ASoakOfRefreshesLeavesNoZombieNoDescriptorAndNoProgram) {
    ASSERT_TRUE(runner::awaitWorkers(20000)) << "the workers of earlier tests' runs";
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite {}\n");
    // Once first: what a run keeps for the next (its channel's release) is there before counting.
    ASSERT_EQ(test::run(folder, 10000, 10).output, "{}");
    const int descriptors = openDescriptors();
    const int cycles = 2000;
    int hanging = 0;
    for (int i = 0; i < cycles; ++i) {
        // Now and then a core that hangs, or one that closes its channel and ends late.
        const bool hangs = i % 100 == 1, lingers = i % 100 == 2;
        hanging += hangs ? 1 : 0;
        folder.setBehaviour(hangs     ? "connect\nsleep 30000\n"
                            : lingers ? "connect\nwrite {}\nclose\nsleep 30000\n"
                                      : "connect\nwrite {}\n");
        // Limits a loaded machine meets (a delivering run ends with its core, not at its limit);
        // a hanging core's run is given up at once.
        const test::RunResult r = test::run(folder, hangs ? 30 : lingers ? 3000 : 10000, 10);
        if (!hangs) {
            ASSERT_EQ(r.output, "{}") << "cycle " << i;
        }
    }
    EXPECT_TRUE(runner::awaitWorkers(15000)) << "every core ends with its run's limit";
    EXPECT_EQ(zombieChildren(), 0);
    // The last run's three signals stay for the next run; nothing else, whatever the number
    // of runs.
    EXPECT_LE(openDescriptors(), descriptors + 6);
    // By the program it runs: on a busy machine the ids of 2000 ended cores pass to others.
    const fs::path core = fs::canonical(folder.corePath());
    int live = 0;
    for (const unsigned long pid : test::corePids(folder)) {
        std::error_code ec;
        live += fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == core ? 1 : 0;
    }
    EXPECT_EQ(live, 0);
    // Every run that delivered started its core once; a run given up at 30 ms may be given up
    // before its core got as far as its log (on a loaded machine it often is).
    EXPECT_GE(folder.coreStarts(), 1 + cycles - hanging);
    EXPECT_LE(folder.coreStarts(), 1 + cycles);
}

TEST(RunnerPosix, ARunRemovesOnlyTheSocketItMade) {
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite ok\n");
    int other = -1;
    {
        // While the run waits, its socket's path comes to name another socket.
        runner::setRunHook([&](runner::RunPoint point, const runner::RunProbe&) {
            if (point != runner::RunPoint::beforeStart) return true;
            const std::string path = socketPath();
            unlink(path.c_str());
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            other = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            return false;
        });
        EXPECT_EQ(test::run(folder, 5000, 50).output, "");
        runner::setRunHook({});
    }
    ASSERT_TRUE(runner::awaitWorkers(10000));
    ASSERT_GE(other, 0);
    EXPECT_TRUE(fs::exists(fs::symlink_status(socketPath()))) << "the other socket was removed";
    close(other);
    unlink(socketPath().c_str());
    EXPECT_EQ(test::run(folder, 10000, 50).output, "ok");
}

namespace {

// A child of ours with exactly this id, or -1: the kernel gives the id after ns_last_pid to
// the next process made, so a few tries win it on a busy machine (where root may set it).
pid_t strangerWithId(pid_t target) {
    char sleepName[] = "sleep", seconds[] = "60";
    char* argv[] = {sleepName, seconds, nullptr};
    for (int attempt = 0; attempt < 100; ++attempt) {
        {
            std::ofstream last("/proc/sys/kernel/ns_last_pid");
            if (!(last << (target - 1) << std::flush)) return -1;
        }
        pid_t pid = -1;
        if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) return -1;
        if (pid == target) return pid;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0); // until it is gone (reaped by the system: SIGCHLD ignored)
    }
    return -1;
}

// SIGCHLD ignored for one test, as some hosts do: a child is reaped the moment it ends.
struct ChildrenReapedBySystem {
    struct sigaction old = {};
    ChildrenReapedBySystem() {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGCHLD, &ignore, &old);
    }
    ~ChildrenReapedBySystem() { sigaction(SIGCHLD, &old, nullptr); }
};

} // namespace

// The core ends and is reaped by the system while the worker is held; another process gets
// its id before the caller gives up, and the worker then ends the run. With a pidfd and
// without, the stranger lives on.
TEST(RunnerPosix, AGivenUpRunNeverSignalsAProcessThatTookItsCoresId) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to choose the stranger's id";
    for (const bool pidfds : {true, false}) {
        SCOPED_TRACE(pidfds ? "with pidfds" : "without pidfds");
        ASSERT_TRUE(runner::awaitWorkers(20000));
        runner::setPidfdsForTests(pidfds);
        CoreFolder folder;
        folder.installFakeCore("connect\nwrite x\n");
        const ChildrenReapedBySystem reaped;
        // Shared with the hook, which a worker may still run after this round has ended.
        struct Round {
            std::atomic<pid_t> stranger{-1};
        };
        const auto round = std::make_shared<Round>();
        runner::setRunHook([round, &folder](runner::RunPoint point, const runner::RunProbe& probe) {
            if (point != runner::RunPoint::reading) return true;
            for (int i = 0; i < 2000 && test::corePids(folder).empty(); ++i)
                usleep(5000);
            const std::vector<unsigned long> pids = test::corePids(folder);
            if (pids.size() == 1) {
                const pid_t core = static_cast<pid_t>(pids[0]);
                for (int i = 0; i < 2000 && test::processExists(core); ++i)
                    usleep(5000);
                round->stranger = strangerWithId(core);
            }
            probe.waitForCancel(20000);
            return true;
        });
        EXPECT_EQ(test::run(folder, 300, 10).output, "");
        runner::setRunHook({});
        ASSERT_TRUE(runner::awaitWorkers(60000));
        runner::setPidfdsForTests(true);
        const pid_t stranger = round->stranger;
        if (stranger < 0) {
            // A machine so busy that another process always took the id first.
            std::printf("no process got the core's id: not checked %s\n",
                        pidfds ? "with pidfds" : "without");
            continue;
        }
        EXPECT_TRUE(test::processExists(static_cast<unsigned long>(stranger)))
            << "the runner signalled the process that took its core's id";
        kill(stranger, SIGKILL);
        waitpid(stranger, nullptr, 0);
    }
}

// Without pidfds (kernels before 5.3) the end of the program is seen at once all the same,
// and a program that hangs is ended at the limit.
TEST(RunnerPosix, WithoutPidfdsTheProgramsEndIsSeenAtOnce) {
    runner::setPidfdsForTests(false);
    struct Case {
        const char* name;
        const char* behaviour;
        const char* expected;
    };
    const Case cases[] = {
        {"exits without connecting", "exit 1\n", ""},
        {"writes and ends", "connect\nwrite x\n", "x"},
        {"closes the channel, then ends", "connect\nwrite y\nclose\nsleep 200\n", "y"},
        // Its end pipe closed while it runs, as an ending program's is just before its end.
        {"closes what it inherited, then ends", "closeinherited\nsleep 200\nexit 1\n", ""},
    };
    for (const Case& c : cases) {
        CoreFolder folder;
        folder.installFakeCore(c.behaviour);
        const test::RunResult r = test::run(folder, 60000, 50);
        EXPECT_EQ(r.output, c.expected) << c.name;
        EXPECT_LT(r.ms, 30000u) << c.name << ": seen at the limit, not at its end";
    }
    CoreFolder folder;
    folder.installFakeCore("connect\nsleep 60000\n");
    EXPECT_EQ(test::run(folder, 300, 10).output, "");
    EXPECT_TRUE(runner::awaitWorkers(20000)) << "the hanging program was ended and reaped";
    const std::vector<unsigned long> pids = test::corePids(folder);
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_FALSE(test::processExists(pids[0]));
    EXPECT_EQ(zombieChildren(), 0);
    runner::setPidfdsForTests(true);
}
