// The watch on Windows: a scheduled task of the user's, every hour while the user is logged on.
// A task that starts a console program flashes its window, so the task starts kyrw.exe, the
// core's launcher without a console, which starts `kyr.exe watch run` without a window.
// Logged on only: the task scheduler then needs no password, and a notice has a desktop to go to.
#include "windows/WatchTask.h"

#include "support/WideText.h"

namespace kyr {

namespace {

using talvix::support::narrow;
using talvix::support::widen;

const wchar_t* const LAUNCHER = L"kyrw.exe";
const wchar_t* const PARAMETERS = L"watch run";
// A run ends within the core's 2 s, and a notice's balloon within 30 s more: one that still runs
// after this is stuck, and the scheduler ends it.
constexpr DWORD MAX_RUN_MS = 5 * 60 * 1000;

std::wstring userOf(const std::wstring& account) {
    const size_t slash = account.rfind(L'\\');
    return slash == std::wstring::npos ? account : account.substr(slash + 1);
}

std::wstring taskName(const std::wstring& account) {
    return L"Talvix watch (" + userOf(account) + L")";
}

std::wstring folderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::string commandOf(const WatchTask& task) {
    return "\"" + narrow(task.application) + "\" " + narrow(task.parameters);
}

} // namespace

WatchTask watchTask(const std::wstring& folder, const std::wstring& account,
                    const SYSTEMTIME& today) {
    WatchTask task;
    task.name = taskName(account);
    task.application = folder + LAUNCHER;
    task.parameters = PARAMETERS;
    task.folder = folder;
    task.account = account;
    task.comment = L"Talvix: the disks' hourly sample, and a notice when one gets worse";
    // Neither the battery's flags nor idle ones: the run asks no disk that sleeps, and is short.
    task.flags = TASK_FLAG_RUN_ONLY_IF_LOGGED_ON;
    task.maxRunMs = MAX_RUN_MS;
    TASK_TRIGGER& t = task.trigger;
    t.cbTriggerSize = sizeof(TASK_TRIGGER);
    t.wBeginYear = today.wYear;
    t.wBeginMonth = today.wMonth;
    t.wBeginDay = today.wDay;
    t.wStartHour = 0; // on the hour, every hour of every day
    t.wStartMinute = 0;
    t.MinutesDuration = 24 * 60;
    t.MinutesInterval = 60;
    t.TriggerType = TASK_TIME_TRIGGER_DAILY;
    t.Type.Daily.DaysInterval = 1;
    return task;
}

ScheduleOutcome scheduleWatchTask(bool on, const std::string& program, const std::wstring& account,
                                  TaskScheduler& scheduler) {
    if (account.empty()) return {1, "the user this program runs as cannot be told: no task\n"};
    const std::wstring name = taskName(account);
    if (!on) {
        std::string why;
        if (!scheduler.remove(name, why))
            return {1, "the scheduled task \"" + narrow(name) + "\" could not be removed: " + why +
                           "\n"};
        return {0, "watch off: no scheduled task \"" + narrow(name) + "\"\n"};
    }
    const std::wstring folder = folderOf(widen(program));
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    const WatchTask task = watchTask(folder, account, today);
    // Without the launcher the task would fail every hour, unseen.
    if (GetFileAttributesW(task.application.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {1, narrow(task.application) + " is missing: it is what the task starts\n"};
    if (const std::string why = scheduler.make(task); !why.empty())
        return {1, "the scheduled task \"" + narrow(name) + "\" could not be made: " + why + "\n"};
    return {0, "watch on: scheduled task \"" + narrow(name) + "\", every hour while " +
                   narrow(account) + " is logged on: " + commandOf(task) + "\n"};
}

std::string watchTaskState(const std::wstring& account, TaskScheduler& scheduler) {
    if (account.empty()) return "off";
    const auto task = scheduler.find(taskName(account));
    if (!task) return "off";
    return "on (scheduled task \"" + narrow(task->name) + "\": " + commandOf(*task) +
           ((task->flags & TASK_FLAG_DISABLED) ? "; disabled in the Task Scheduler" : "") + ")";
}

int runCommand(const std::vector<std::string>&) {
    return -1; // the task scheduler is asked through its interface, not through a program
}

ScheduleOutcome scheduleWatch(bool on, const std::string& program, const CommandRunner&) {
    std::string why;
    const auto scheduler = systemTaskScheduler(why);
    if (!scheduler) return {1, "no task scheduler: " + why + "\n"};
    return scheduleWatchTask(on, program, currentAccount(), *scheduler);
}

std::string watchScheduleState() {
    std::string why;
    const auto scheduler = systemTaskScheduler(why);
    return scheduler ? watchTaskState(currentAccount(), *scheduler) : "off";
}

} // namespace kyr
