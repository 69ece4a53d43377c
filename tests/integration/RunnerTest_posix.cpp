// The runner's Linux part: the socket's directory and its removal.
#include "RunnerTest.h"

#include "runner/ChannelPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace talvix;
using talvix::test::CoreFolder;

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
    struct Case {
        const char* name;
        std::function<fs::path()> prepare; // gives the directory to use
        const char* expected;
    };
    const auto directory = [&](const char* name, mode_t mode) {
        fs::create_directory(base / name);
        chmod((base / name).c_str(), mode);
        return base / name;
    };
    const Case cases[] = {
        {"missing: created with mode 0700", [&] { return base / "new"; }, "ok"},
        {"ours, mode 0700", [&] { return directory("private", 0700); }, "ok"},
        {"others may enter it", [&] { return directory("open", 0711); }, ""},
        {"a symlink to a private directory",
         [&] {
             fs::create_directory_symlink(directory("target", 0700), base / "link");
             return base / "link";
         },
         ""},
        {"not a directory",
         [&] {
             std::ofstream(base / "file") << "x";
             return base / "file";
         },
         ""},
    };
    for (const Case& c : cases) {
        const RuntimeDir runtime(c.prepare());
        EXPECT_EQ(test::run(folder, 10000, 50).output, c.expected) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath()))) << c.name;
    }
    struct stat st = {};
    ASSERT_EQ(stat((base / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.coreStarts(), 2) << "no program is started without a safe directory";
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
