// The watch's scheduled task on Windows: a task of the current user's that starts the windowless
// launcher (kyrw.exe watch run) every hour, made through the task scheduler that every Windows
// from XP on has (its 1.0 interface). Tests give a scheduler of their own and see the task as it
// would be made and removed.
#pragma once

#include "watch/Schedule.h"

#include <windows.h>

#include <mstask.h>

#include <memory>
#include <optional>
#include <string>

namespace kyr {

struct WatchTask {
    std::wstring name;        // "Talvix watch (ann)": one task a user, in one list for all users
    std::wstring application; // the launcher, beside kyr.exe
    std::wstring parameters;  // "watch run"
    std::wstring folder;      // the core's folder
    std::wstring account;     // "PC\ann": runs as its user, only while that user is logged on
    std::wstring comment;
    DWORD flags = 0;
    DWORD maxRunMs = 0;
    TASK_TRIGGER trigger = {};
};

class TaskScheduler {
  public:
    virtual ~TaskScheduler() = default;
    // Makes the task, replacing one of its name; empty, or why not.
    virtual std::string make(const WatchTask& task) = 0;
    // Removes the task of that name: true where none is left; false with why.
    virtual bool remove(const std::wstring& name, std::string& why) = 0;
    // The task of that name as the scheduler keeps it, where there is one.
    virtual std::optional<WatchTask> find(const std::wstring& name) = 0;
};

// The task for the user of `account` ("PC\ann" or "ann"), of the launcher in `folder` (with its
// trailing separator), from the start of `today`.
WatchTask watchTask(const std::wstring& folder, const std::wstring& account,
                    const SYSTEMTIME& today);

// `kyr watch on|off` with this scheduler, for the user of `account`; `program` is kyr.exe.
ScheduleOutcome scheduleWatchTask(bool on, const std::string& program, const std::wstring& account,
                                  TaskScheduler& scheduler);
std::string watchTaskState(const std::wstring& account, TaskScheduler& scheduler);

// The system's task scheduler (its COM interface, loaded when it is asked for), and the account
// the program runs as; null or empty, with why, where there is none.
std::unique_ptr<TaskScheduler> systemTaskScheduler(std::string& why);
std::wstring currentAccount();

} // namespace kyr
