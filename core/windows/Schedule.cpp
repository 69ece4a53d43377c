// The watch on Windows: its scheduled task is not made yet. `kyr watch run` works as on Linux,
// and may be scheduled by hand (Task Scheduler: hourly, "kyr.exe watch run").
#include "watch/Schedule.h"

namespace kyr {

int runCommand(const std::vector<std::string>&) {
    return -1;
}

ScheduleOutcome scheduleWatch(bool, const std::string&, const CommandRunner&) {
    return {1, "the watch's scheduled task is not made on Windows yet: schedule \"kyr.exe watch "
               "run\" hourly in the Task Scheduler\n"};
}

std::string watchScheduleState() {
    return "off";
}

} // namespace kyr
