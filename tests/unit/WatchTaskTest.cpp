// The watch's scheduled task on Windows: the task as it is made (what it starts, when, as whom,
// with which flags) and removed, through a scheduler of the test's own; and the same task made,
// read back and removed through the system's task scheduler (Wine's, under the tests).
#include "windows/WatchTask.h"

#include "support/WideText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

using talvix::support::narrow;
using talvix::support::widen;

namespace {

class RecordingScheduler : public kyr::TaskScheduler {
  public:
    std::map<std::wstring, kyr::WatchTask> tasks;
    std::string refusal; // what make() answers, where it refuses
    int made = 0;

    std::string make(const kyr::WatchTask& task) override {
        if (!refusal.empty()) return refusal;
        ++made;
        tasks[task.name] = task;
        return {};
    }
    bool remove(const std::wstring& name, std::string&) override {
        tasks.erase(name);
        return true;
    }
    std::optional<kyr::WatchTask> find(const std::wstring& name) override {
        const auto found = tasks.find(name);
        if (found == tasks.end()) return std::nullopt;
        return found->second;
    }
};

// A core folder with the launcher the task starts (its content does not matter here).
std::wstring coreFolder(bool withLauncher) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"talvix-task-" +
                                std::to_wstring(GetCurrentProcessId()) +
                                (withLauncher ? L"-with" : L"-without") + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring launcher = folder + L"kyrw.exe";
    if (withLauncher)
        std::ofstream(narrow(launcher)) << "MZ";
    else
        DeleteFileW(launcher.c_str());
    return folder;
}

const std::wstring ACCOUNT = L"PC\\ann";

void expectHourly(const TASK_TRIGGER& t, const SYSTEMTIME& today) {
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_DAILY);
    EXPECT_EQ(t.Type.Daily.DaysInterval, 1u) << "every day";
    EXPECT_EQ(t.MinutesInterval, 60u) << "every hour";
    EXPECT_EQ(t.MinutesDuration, 24u * 60) << "all day long";
    EXPECT_EQ(t.wStartHour, 0u);
    EXPECT_EQ(t.wStartMinute, 0u) << "on the hour";
    EXPECT_EQ(t.wBeginYear, today.wYear);
    EXPECT_EQ(t.wBeginMonth, today.wMonth);
    EXPECT_EQ(t.wBeginDay, today.wDay);
    EXPECT_EQ(t.rgFlags & TASK_TRIGGER_FLAG_DISABLED, 0u);
    EXPECT_EQ(t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE, 0u) << "it runs until turned off";
}

} // namespace

// `on` makes one task of the user's that starts the windowless launcher beside kyr.exe, every
// hour while the user is logged on (so the scheduler needs no password); `off` removes it.
TEST(WatchTask, MadeAndRemoved) {
    const std::wstring folder = coreFolder(true);
    RecordingScheduler scheduler;
    EXPECT_EQ(kyr::watchTaskState(ACCOUNT, scheduler), "off");

    const auto on = kyr::scheduleWatchTask(true, narrow(folder) + "kyr.exe", ACCOUNT, scheduler);
    EXPECT_EQ(on.code, 0) << on.text;
    ASSERT_EQ(scheduler.tasks.size(), 1u);
    const kyr::WatchTask& task = scheduler.tasks.begin()->second;
    EXPECT_EQ(task.name, L"Talvix watch (ann)") << "one a user: the task list is the machine's";
    EXPECT_EQ(task.application, folder + L"kyrw.exe") << "the launcher: kyr.exe flashes a console";
    EXPECT_EQ(task.parameters, L"watch run");
    EXPECT_EQ(task.folder, folder);
    EXPECT_EQ(task.account, ACCOUNT);
    EXPECT_EQ(task.flags, static_cast<DWORD>(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON))
        << "no password; runs on batteries; not hidden, not disabled, not interactive";
    EXPECT_GT(task.maxRunMs, 60u * 1000) << "room for a notice's balloon";
    EXPECT_LE(task.maxRunMs, 10u * 60 * 1000) << "a stuck run is ended well before the next";
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    expectHourly(task.trigger, today);
    EXPECT_NE(on.text.find("\"" + narrow(folder) + "kyrw.exe\" watch run"), std::string::npos)
        << on.text;
    EXPECT_EQ(kyr::watchTaskState(ACCOUNT, scheduler),
              "on (scheduled task \"Talvix watch (ann)\": \"" + narrow(folder) +
                  "kyrw.exe\" watch run)");

    // Again: the one task, made anew (the core may have moved).
    EXPECT_EQ(kyr::scheduleWatchTask(true, narrow(folder) + "kyr.exe", ACCOUNT, scheduler).code, 0);
    EXPECT_EQ(scheduler.tasks.size(), 1u);
    EXPECT_EQ(scheduler.made, 2);

    for (int i = 0; i < 2; ++i) { // off, and off again where nothing is left
        const auto off =
            kyr::scheduleWatchTask(false, narrow(folder) + "kyr.exe", ACCOUNT, scheduler);
        EXPECT_EQ(off.code, 0) << off.text;
        EXPECT_TRUE(scheduler.tasks.empty());
        EXPECT_EQ(kyr::watchTaskState(ACCOUNT, scheduler), "off");
    }
}

// Where the task cannot start anything, or cannot be made, nothing is made and `on` fails.
TEST(WatchTask, NotMade) {
    const struct {
        const char* what;
        bool launcher;
        std::wstring account;
        std::string refusal, says;
    } cases[] = {
        {"no launcher beside kyr.exe", false, ACCOUNT, "", "kyrw.exe is missing"},
        {"no account", true, L"", "", "cannot be told"},
        {"the scheduler refuses", true, ACCOUNT, "access denied (0x80070005)",
         "could not be made: access denied (0x80070005)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingScheduler scheduler;
        scheduler.refusal = c.refusal;
        const auto on = kyr::scheduleWatchTask(true, narrow(coreFolder(c.launcher)) + "kyr.exe",
                                               c.account, scheduler);
        EXPECT_EQ(on.code, 1);
        EXPECT_NE(on.text.find(c.says), std::string::npos) << on.text;
        EXPECT_TRUE(scheduler.tasks.empty());
    }
}

// The system's task scheduler keeps the task as it was made, and removes it whole. A name of the
// test's own, so that a user's own watch stays as it is. Windows starts the Task Scheduler with
// the system; a fresh Wine prefix starts it only when asked.
TEST(WatchTask, SystemSchedulerKeepsAndRemovesIt) {
    if (const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)) {
        if (const SC_HANDLE service =
                OpenServiceW(manager, L"Schedule", SERVICE_START | SERVICE_QUERY_STATUS)) {
            StartServiceW(service, 0, nullptr); // fails where it runs already
            SERVICE_STATUS status = {};
            for (int i = 0; i < 300 && QueryServiceStatus(service, &status) &&
                            status.dwCurrentState == SERVICE_START_PENDING;
                 ++i)
                Sleep(100);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }
    std::string why;
    const auto scheduler = kyr::systemTaskScheduler(why);
    // A Wine prefix just made may refuse to start the service (its service database still
    // locked): there is then no scheduler to ask, and what the task is made of is tested above.
    if (!scheduler && why.find("0x80041315") != std::string::npos)
        GTEST_SKIP() << "no Task Scheduler service runs here: " << why;
    ASSERT_TRUE(scheduler) << why;
    const std::wstring account = kyr::currentAccount();
    ASSERT_FALSE(account.empty());
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    kyr::WatchTask task = kyr::watchTask(coreFolder(true), account, today);
    task.name = L"Talvix watch test " + std::to_wstring(GetCurrentProcessId());

    ASSERT_EQ(scheduler->make(task), "");
    // Asked anew, as `status` asks.
    std::string again;
    const auto asked = kyr::systemTaskScheduler(again);
    ASSERT_TRUE(asked) << again;
    const auto kept = asked->find(task.name);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->application, task.application);
    EXPECT_EQ(kept->parameters, L"watch run");
    EXPECT_EQ(kept->folder, task.folder);
    EXPECT_EQ(kept->comment, task.comment);
    EXPECT_EQ(kept->flags & ~TASK_FLAG_DISABLED,
              static_cast<DWORD>(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON));
    EXPECT_EQ(kept->maxRunMs, task.maxRunMs);
    expectHourly(kept->trigger, today);
    // Made again over itself, as a second `on` does.
    EXPECT_EQ(scheduler->make(task), "");

    EXPECT_TRUE(asked->remove(task.name, why)) << why;
    EXPECT_FALSE(scheduler->find(task.name)) << "off leaves nothing behind";
    EXPECT_TRUE(scheduler->remove(task.name, why)) << "off where nothing is left: " << why;
}
