// The runner bench's Linux part: a bare reader of the Unix-domain socket, and kyr --print.
#include "RunnerBench.h"

#include "channel/ChannelPath.h"
#include "runner/PipeRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Gives the bench its clock, names and two timed runs, and the entry point, which takes the number
// of runs from the first argument or uses 25. Both runs start the core with spawn, wait for its
// end with reap and subtract two nowMs readings. bareRun also listens on the channel's socket
// before it starts the core, so that the core finds a listener when it connects.
extern char** environ;

namespace talvix::bench {

namespace {

// Returns the child's process id, or -1 if it could not be started, which reap then skips. argv
// only points into self and words, so both must live until posix_spawn returns; the null pointer
// ends the list.
pid_t spawn(const std::string& program, std::vector<std::string> words, bool quiet) {
    std::vector<char*> argv;
    std::string self = program;
    argv.push_back(self.data());
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (quiet) posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

void reap(pid_t pid) {
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
}

} // namespace

double nowMs() {
    // A steady clock has no fixed origin but never steps back, so only the difference of two
    // readings means anything.
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string binDirectory() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

const char* fakeCoreFile() {
    return "fakecore";
}

const char* coreFile() {
    return "kyr";
}

unsigned long processId() {
    return static_cast<unsigned long>(getpid());
}

double bareRun(const std::string& core) {
    const std::string name = runner::shortChannelName(static_cast<uint32_t>(getpid()));
    runner::prepareChannelDirectory();
    const std::string path = runner::channelPath(name);
    // bind fails on a path that exists, so a leftover socket file goes first.
    unlink(path.c_str());
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    const double start = nowMs();
    const pid_t pid = spawn(core, {"PIPE", name}, false);
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    std::vector<char> block(1 << 20);
    while (connection >= 0 && read(connection, block.data(), block.size()) > 0) {
    }
    // Reaped before the clock is read again, so the time covers the core's exit and not just the
    // end of its output.
    reap(pid);
    const double ms = nowMs() - start;
    if (connection >= 0) close(connection);
    close(listener);
    unlink(path.c_str());
    return ms;
}

double printRun(const std::string& core) {
    const double start = nowMs();
    reap(spawn(core, {"--print"}, true));
    return nowMs() - start;
}

} // namespace talvix::bench

int main(int argc, char** argv) {
    return talvix::bench::benchMain(argc > 1 ? std::atoi(argv[1]) : 25);
}
