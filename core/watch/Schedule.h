// Turning the watch on and off: what runs `kyr watch run` every hour, each platform's way (Linux:
// a systemd user timer, or the crontab line where no user instance runs; Windows: a scheduled
// task of the user's). The commands it runs go through `CommandRunner`, which tests replace.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kyr {

// Runs a program found on the PATH with these words; its exit code, or -1 where it did not run.
using CommandRunner = std::function<int(const std::vector<std::string>& words)>;
int runCommand(const std::vector<std::string>& words);

struct ScheduleOutcome {
    int code = 0;
    std::string text; // what the user is told, lines ended by '\n'
};

// Schedules `program watch run` hourly, or (off) removes all that `on` made.
ScheduleOutcome scheduleWatch(bool on, const std::string& program, const CommandRunner& run);

// "on" or "off", with how it runs: "on (systemd user timer talvix-watch.timer, in ...)".
std::string watchScheduleState();

} // namespace kyr
