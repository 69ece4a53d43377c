/*
 * Carries out the script steps that need POSIX calls: writing to the runner's channel, reporting
 * and closing inherited descriptors, crashing and running a copy of this program. The one channel
 * client is shared, so connectChannel comes before writeMessage, and descriptor listings leave it
 * out. main passes its arguments on to fakeCoreMain.
 */
#include "FakeCoreChannel.h"

#include "channel/ChannelClient.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace talvix::fakecore {

namespace {

runner::ChannelClient channel;

std::string selfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace

std::string selfDirectory() {
    // parent_path drops the last slash, which callers need to append a file name: /tmp/a/kyr gives
    // /tmp/a/.
    return std::filesystem::path(selfPath()).parent_path().string() + "/";
}

bool connectChannel(const std::string& shortName) {
    return channel.connect(shortName);
}

bool writeMessage(const std::string& bytes) {
    return channel.write(bytes);
}

void closeChannel() {
    channel.close();
}

namespace {

// Every open descriptor but the channel's, in order.
std::vector<int> openDescriptors() {
    std::vector<int> open;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return open;
    while (const dirent* e = readdir(fds)) {
        if (e->d_name[0] == '.') continue;
        const int fd = std::atoi(e->d_name);
        // The listing's own descriptor is left out too: it was not inherited and closedir ends it.
        if (fd != dirfd(fds) && fd != channel.descriptor()) open.push_back(fd);
    }
    closedir(fds);
    std::sort(open.begin(), open.end());
    return open;
}

} // namespace

// "0=/dev/null 1=/dev/null 2=/dev/null" and then every other descriptor but the channel's.
std::string inheritedReport(const std::string&) {
    if (access("/proc/self/fd", R_OK) != 0) return "no /proc/self/fd";
    std::string report;
    for (const int fd : openDescriptors()) {
        std::error_code ignored;
        const auto target =
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored);
        // A link that cannot be read gives an empty target, so descriptor 5 then appears as "5=".
        report += (report.empty() ? "" : " ") + std::to_string(fd) + "=" + target.string();
    }
    return report;
}

void closeInherited() {
    // The list is complete before the first close, so the directory is not read while its entries
    // vanish.
    for (const int fd : openDescriptors())
        if (fd > 2) close(fd);
}

unsigned long ownProcessId() {
    return static_cast<unsigned long>(getpid());
}

void crash() {
    // A handler of a sanitizer's would make it an exit.
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
    std::abort();
}

bool runCopy(const std::vector<std::string>& arguments) {
    std::string self = selfPath();
    std::vector<std::string> words = arguments;
    // The pointers lead into self and words, so neither may change before posix_spawn returns.
    std::vector<char*> argv = {self.data()};
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // True means the copy was started; its exit status is not passed on.
    return true;
}

} // namespace talvix::fakecore

int main(int argc, char** argv) {
    return talvix::fakecore::fakeCoreMain(std::vector<std::string>(argv + 1, argv + argc));
}
