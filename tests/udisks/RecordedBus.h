// A message bus of the test's own and the recorded udisks2 daemon on it (udisks-service.py,
// one of its scenarios), each ended with the test.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kyr::test {

// A program of the test's, ended with it; its first line of output is read.
class Process {
  public:
    explicit Process(std::vector<std::string> words, const std::vector<std::string>& env = {}) {
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment(env);
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        out_ = out[0];
    }
    ~Process() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // Its first line, or none when it gives none within twenty seconds (a loaded machine may
    // take long to start a bus or a Python service).
    std::optional<std::string> firstLine() {
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p = {out_, POLLIN, 0};
            if (poll(&p, 1, 100) != 1) continue;
            char c;
            if (read(out_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
        return std::nullopt;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A message bus of the test's own, with a session bus's rules: anyone may own any name.
class PrivateBus {
  public:
    PrivateBus()
        : daemon_({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1",
                   "--address=unix:tmpdir=/tmp"}) {
        address_ = daemon_.firstLine().value_or("");
    }
    const std::string& address() const { return address_; }

  private:
    Process daemon_;
    std::string address_;
};

// The recorded daemon on a bus, once it owns its name.
class RecordedUdisks {
  public:
    RecordedUdisks(const std::string& address, const char* scenario)
        : service_({"/usr/bin/python3", TALVIX_SOURCE_DIR "/tests/udisks/udisks-service.py",
                    address, scenario}) {
        ready_ = service_.firstLine() == "ready";
    }
    bool ready() const { return ready_; }

  private:
    Process service_;
    bool ready_ = false;
};

} // namespace kyr::test
