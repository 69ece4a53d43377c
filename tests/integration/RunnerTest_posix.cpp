// The runner's Linux part: the socket's directory and its removal.
#include "RunnerTest.h"

#include "runner/ChannelPath.h"
#include "runner/RunnerHooks.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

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
        const test::RunResult r = test::run(folder, hangs ? 30 : 200, 10);
        if (!hangs) {
            ASSERT_EQ(r.output, "{}") << "cycle " << i;
        }
    }
    EXPECT_TRUE(runner::awaitWorkers(5000)) << "every core ends with its run's limit";
    EXPECT_EQ(zombieChildren(), 0);
    EXPECT_EQ(openDescriptors(), descriptors);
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
    EXPECT_GE(folder.coreStarts(), cycles - hanging);
    EXPECT_LE(folder.coreStarts(), cycles);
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
