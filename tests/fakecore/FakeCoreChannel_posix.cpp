#include "FakeCoreChannel.h"

#include "runner/ChannelClient.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

extern char** environ;

namespace talvix::fakecore {

namespace {

runner::ChannelClient channel;

std::string selfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace

std::string selfDirectory() {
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
