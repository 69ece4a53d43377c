// The Linux core program as the plugin starts it: posix_spawn with {path, "PIPE", name}, and
// a Unix-domain socket listening where the runner puts it.
#include "FakeSysTree.h"
#include "Version.h"

#include "channel/ChannelPath.h"
#include "support/JsonDocument.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace talvix;

namespace {

constexpr const char* CORE = KYR_PATH;

// The cores these tests start keep their disks' history in a folder of the tests' own, never
// in the user's.
class OwnStateFolder : public testing::Environment {
  public:
    void SetUp() override {
        folder_ = kyr::test::scratchFolder("kyr-state");
        if (!folder_.empty()) setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

  private:
    std::string folder_;
};
const auto* const ownStateFolder = testing::AddGlobalTestEnvironment(new OwnStateFolder);

// The core's argument vector: its path, then args (words must outlive it).
std::vector<char*> argvOf(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

pid_t spawnCore(const std::vector<std::string>& args) {
    std::vector<std::string> words{CORE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = argvOf(words);
    // Its usage and failure lines would only clutter the log.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, CORE, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return rc == 0 ? pid : -1;
}

// The exit code, or -1 when the program did not end within ten seconds.
int exitCode(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the program writes to standard output with these arguments, once it has ended with 0.
std::optional<std::string> outputOf(const std::vector<std::string>& args) {
    std::vector<std::string> words{CORE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = argvOf(words);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t out;
    posix_spawn_file_actions_init(&out);
    posix_spawn_file_actions_adddup2(&out, ends[1], 1);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, CORE, &out, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&out);
    close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; rc == 0 && (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    if (rc != 0 || exitCode(pid) != 0) return std::nullopt;
    return text;
}

// A channel directory of this test's own, as XDG_RUNTIME_DIR, for the core to find.
class ChannelDirectory {
  public:
    ChannelDirectory() {
        char pattern[] = "/tmp/kyr-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    ~ChannelDirectory() {
        unsetenv("XDG_RUNTIME_DIR");
        rmdir(dir_.c_str());
    }

  private:
    std::string dir_;
};

class Listener {
  public:
    explicit Listener(const std::string& shortName) : path_(runner::channelPath(shortName)) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              listen(fd_, 1) == 0;
    }
    ~Listener() {
        for (const int fd : waiting_)
            close(fd);
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    bool ok() const { return ok_; }

    // Clients that connect and never write take the places a client may wait in, so that the
    // next one's connect would wait for good: a reader that never accepts.
    bool fillBacklog() {
        for (int i = 0; i < 64; ++i) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
            if (fd < 0) return false;
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                close(fd);
                return errno == EAGAIN;
            }
            waiting_.push_back(fd);
        }
        return false;
    }

    // Everything one client writes until it closes; none when no client comes within 5 s.
    std::optional<std::string> receive() {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return std::nullopt;
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return std::nullopt;
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(client, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        close(client);
        return text;
    }

  private:
    std::string path_;
    int fd_ = -1;
    bool ok_ = false;
    std::vector<int> waiting_;
};

} // namespace

TEST(CoreProgram, DeliversItsDocumentThroughTheSocket) {
    ChannelDirectory dir;
    Listener listener("kyr_1A2B");
    ASSERT_TRUE(listener.ok());
    const pid_t pid = spawnCore({"PIPE", "kyr_1A2B"});
    ASSERT_GT(pid, 0);
    const auto text = listener.receive();
    EXPECT_EQ(exitCode(pid), 0);
    ASSERT_TRUE(text) << "the core never connected";

    const auto doc = support::JsonDocument::parse(*text);
    ASSERT_TRUE(doc) << *text;
    const support::JsonValue root = doc->root();
    ASSERT_TRUE(root.isObject());
    ASSERT_TRUE(root.find("program"));
    EXPECT_EQ(root.find("program")->text(), "kyr");
    ASSERT_TRUE(root.find("computer") && root.find("computer")->isObject());
    for (const char* list : {"volumes", "disks", "health"})
        EXPECT_TRUE(root.find(list) && root.find(list)->isArray()) << list;
}

TEST(CoreProgram, EndsItselfWhenTheReaderNeverAccepts) {
    ChannelDirectory dir;
    Listener listener("kyr_1A2C");
    ASSERT_TRUE(listener.ok());
    ASSERT_TRUE(listener.fillBacklog());
    const pid_t pid = spawnCore({"PIPE", "kyr_1A2C"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitCode(pid), 5) << "-1: still waiting on its channel";
}

TEST(CoreProgram, CommandLine) {
    ChannelDirectory dir;
    const struct {
        std::vector<std::string> args;
        int code;
        const char* why;
    } cases[] = {
        {{"--version"}, 0, ""},
        {{"--print"}, 0, ""},
        {{"--print", "report"}, 0, ""},
        {{"--print", "history"}, 0, ""},
        {{"--print", "records"}, 2, "no such command"},
        {{"--print", "history", "sda"}, 2, "the words after a command are the channel's"},
        {{}, 2, "no arguments"},
        {{"PIPE"}, 2, "no name"},
        {{"PIPE", "../../somewhere"}, 2, "only a channel name of ours"},
        {{"PIPE", "kyr_abc"}, 2, "upper-case digits only"},
        {{"PIPE", "kyr_123456789"}, 2, "more than a process id"},
        {{"PIPE", "kyr_1", "extra"}, 2, "a command of ours only after the name"},
        {{"PIPE", "kyr_FFFF0001"}, 3, "nobody listens"},
        {{"PIPE", "kyr_FFFF0001", "history", "sda"}, 3, "the configuration's words after it"},
    };
    for (const auto& c : cases) {
        const pid_t pid = spawnCore(c.args);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(exitCode(pid), c.code) << c.why;
    }
}

// The SQLite the program carries is the one its build pinned, and it says so.
TEST(CoreProgram, VersionNamesItsSqlite) {
    EXPECT_STREQ(sqlite3_libversion(), SQLITE_VERSION) << "the header and the library differ";
    const auto text = outputOf({"--version"});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              std::string("kyr ") + TALVIX_VERSION_TEXT + "\nSQLite " + SQLITE_VERSION + "\n");
}

// Thousands of disks in little address space: the core makes a bounded number of threads, and a
// thread it cannot make costs no more than its share of the time. The made-up /sys is bound over
// /sys in a mount namespace of the test's own.
TEST(CoreProgram, PrintsItsDocumentWithThousandsOfDisksInLittleAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit; the "
                    "Linux edition's build runs this";
#endif
    if (std::system("unshare -rm true 2>/dev/null") != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    const std::string root = kyr::test::scratchFolder("kyr-limits");
    ASSERT_FALSE(root.empty());
    kyr::test::writeFakeSys(root, 3000);
    const std::string out = root + "/document.json";
    const std::string command =
        "XDG_STATE_HOME=" + root + "/state DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + root +
        "/no-bus unshare -rm sh -c "
        "'mount --bind \"$1/sys\" /sys && ulimit -v 1000000 && exec \"$2\" --print' sh " +
        root + " " + CORE + " >" + out + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::ostringstream text;
    text << std::ifstream(out).rdbuf();
    std::filesystem::remove_all(root);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const auto doc = support::JsonDocument::parse(text.str());
    ASSERT_TRUE(doc) << text.str().substr(0, 200);
    const auto disks = doc->root().find("disks");
    ASSERT_TRUE(disks && disks->isArray());
    EXPECT_EQ(disks->size(), 3000u) << "each disk, read whole or listed as not read";
    ASSERT_TRUE(doc->root().find("incomplete"));
}
