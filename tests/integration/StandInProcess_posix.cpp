/*
 * Starts the wfxhost program from the test binaries' folder with posix_spawn, and ends it with
 * SIGKILL and a wait that reaps it. The pid in Native is the whole state: positive while a child
 * is owned, -1 otherwise, so kill() can be repeated and the destructor can call it.
 * programGoneWithin stands apart from the class and polls /proc, so it also works for a process
 * that is not a child of the test.
 */
#include "StandInProcess.h"

#include "PluginFolder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace talvix::test {

struct StandInProcess::Native {
    pid_t pid = -1;
};

StandInProcess::StandInProcess(const std::vector<std::string>& args) : native_(new Native) {
    const std::string program = binDirectory() + "wfxhost";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&native_->pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        native_->pid = -1;
}

StandInProcess::~StandInProcess() {
    kill();
    delete native_;
}

bool StandInProcess::started() const {
    return native_->pid > 0;
}

void StandInProcess::kill() {
    // Passing -1 on to ::kill would signal every process this user may signal.
    if (native_->pid <= 0) return;
    ::kill(native_->pid, SIGKILL);
    int status = 0;
    while (waitpid(native_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    native_->pid = -1;
}

bool programGoneWithin(unsigned long pid, const std::string& program, unsigned ms) {
    namespace fs = std::filesystem;
    const fs::path wanted = fs::canonical(program);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The link cannot be read once the process has ended, even while it is an unreaped zombie.
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        if (ec || exe != wanted) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace talvix::test
