#include "FakeCoreChannel.h"

#include "runner/ChannelPath.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

extern char** environ;

namespace talvix::fakecore {

namespace {

int channel = -1;

std::string selfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace

std::string selfDirectory() {
    return std::filesystem::path(selfPath()).parent_path().string() + "/";
}

bool connectChannel(const std::string& shortName) {
    const std::string path = runner::channelPath(shortName);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    channel = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return channel >= 0 &&
           connect(channel, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool writeMessage(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = send(channel, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

void closeChannel() {
    if (channel >= 0) close(channel);
    channel = -1;
}

bool runCopy(const std::vector<std::string>& arguments) {
    std::string self = selfPath();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = {self.data()};
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace talvix::fakecore

int main(int argc, char** argv) {
    return talvix::fakecore::fakeCoreMain(std::vector<std::string>(argv + 1, argv + argc));
}
