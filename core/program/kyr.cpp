// kyr, the core program: reports the computer's drives as one JSON document.
//   kyr PIPE kyr_XXXX [report|history ...]   writes the document into the plugin's channel of
//                                           that name and ends
//   kyr --print [report|history]             writes it, indented, to standard output
//   kyr --version                            its version, and that of the SQLite linked in
//   kyr watch run                            the hour's samples, and a notice for each disk
//                                           that got worse or better (what the watch runs)
//   kyr watch on|off|status                  schedules it hourly, removes that, says which
//   kyr accept [--undo] DISK                 accepts the disk's counts as they stand now
// "report" (the default) is the drives, with what changed since the disks' earlier samples, and
// adds this run's samples to their history; "history" is each disk's samples as CSV lines, and
// writes nothing. Words after the first are the configuration's, and not read.
#include "document/Document.h"
#include "history/HistoryStore.h"
#include "program/Channel.h"
#include "program/Core.h"
#include "watch/Schedule.h"
#include "watch/Watch.h"
#include "watch/WatchFile.h"

#include "Version.h"
#include "support/ModulePath.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace kyr {

namespace {

constexpr auto RUN_BUDGET = std::chrono::milliseconds(1700); // the whole run stays within 2 s
// The collection, then the write. A reader that neither reads nor closes its end must not keep
// the program alive; the runner's own pipe wait is 10 s.
constexpr auto CHANNEL_LIFE = std::chrono::seconds(5);
constexpr int EXIT_TOO_LONG = 5;
// A watch run's notices after the samples: the whole of it within the core's 2 s.
constexpr auto WATCH_BUDGET = std::chrono::milliseconds(1950);

enum class Command { Report, History, Unknown };

Command command(const std::vector<std::string>& args, size_t first) {
    if (args.size() <= first || args[first] == "report") return Command::Report;
    if (args[first] == "history") return Command::History;
    return Command::Unknown;
}

// The document; `history` is left holding the run's store, which the caller lets go once the
// document is out: its close folds the store's log into it and syncs it, which the plugin need
// not wait for (the samples were committed before the document was made).
Json collect(Command what, std::shared_ptr<RunHistory>& history) {
    const auto start = std::chrono::steady_clock::now();
    ReportQueries queries = reportQueries();
    history = userHistory(historyNow(),
                          what == Command::History ? HistoryMode::Read : HistoryMode::Record);
    if (what == Command::History) {
        queries.history = history;
        return historyDocument(assembleDocument(std::move(queries), start + RUN_BUDGET), *history);
    }
    // The disks judged with what their user accepted, each with the watch's last notice.
    const WatchState watch = readWatchState(watchStateFile(history->file()));
    queries.history = std::make_shared<WatchHistory>(history, watch);
    Json doc = assembleDocument(std::move(queries), start + RUN_BUDGET);
    addNotices(doc, watch);
    return doc;
}

// The watch's record and its lock, in the history's folder (made where missing); empty with
// why where there is none.
struct WatchFiles {
    std::string state, lock, why;
};

WatchFiles watchFiles() {
    const HistoryFolder folder = historyFolder();
    if (folder.path.empty()) return {"", "", folder.why};
    if (const std::string why = makeHistoryFolder(folder.path); !why.empty())
        return {"", "", folder.path + " cannot be written (" + why + ")"};
    const std::string state = watchStateFile(historyFile(folder.path));
    return {state, state.substr(0, state.size() - 4) + "lock", ""};
}

int report(const WatchOutcome& outcome) {
    std::fwrite(outcome.text.data(), 1, outcome.text.size(), stdout);
    return outcome.code;
}

// `kyr watch on|off|status`: the schedule, and when the watch last ran.
int scheduleCommand(const std::string& what) {
    if (what != "status") {
#ifdef _WIN32
        const char* name = "kyr.exe";
#else
        const char* name = "kyr";
#endif
        const ScheduleOutcome out =
            scheduleWatch(what == "on", talvix::support::ownModuleDirectory() + name, runCommand);
        std::fwrite(out.text.data(), 1, out.text.size(), stdout);
        return out.code;
    }
    const HistoryFolder folder = historyFolder();
    const WatchState state = folder.path.empty()
                                 ? WatchState()
                                 : readWatchState(watchStateFile(historyFile(folder.path)));
    const std::string ran =
        state.lastRun ? "last ran " + isoTime(state.lastRun) : std::string("never ran");
    std::printf("watch %s; %s\n", watchScheduleState().c_str(), ran.c_str());
    return 0;
}

// `kyr watch run`, and `kyr accept`: under the watch's lock, so that one runs at a time.
int watchCommand(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const WatchFiles files = watchFiles();
    if (files.state.empty()) {
        std::fprintf(stderr, "kyr: no history, so no watch: %s\n", files.why.c_str());
        return 1;
    }
    const auto lock = WatchLock::take(files.lock);
    if (!lock) {
        std::fprintf(stderr, "kyr: another watch run or acceptance is running: this one does "
                             "nothing\n");
        return 3;
    }
    if (args[0] == "watch") {
        const auto notifier = desktopNotifier();
        return report(watchRun(reportQueries(), userHistory(historyNow(), HistoryMode::Record),
                               files.state, notifier.get(), start + RUN_BUDGET,
                               start + WATCH_BUDGET));
    }
    const bool undo = args[1] == "--undo";
    return report(acceptCounts(
        reportQueries, [] { return userHistory(historyNow(), HistoryMode::Read); }, files.state,
        args.back(), undo, [] { return std::chrono::steady_clock::now() + RUN_BUDGET; }));
}

bool isUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "kyr_" and one to eight upper-case hex digits: a process id, nothing that names a path.
bool validChannelName(const std::string& name) {
    if (name.size() < 5 || name.size() > 12 || name.compare(0, 4, "kyr_") != 0) return false;
    for (size_t i = 4; i < name.size(); ++i)
        if (!isUpperHexDigit(name[i])) return false;
    return true;
}

int fail(const char* message, int code) {
    std::fprintf(stderr, "kyr: %s\n", message);
    return code;
}

// Ends the process CHANNEL_LIFE from now, wherever its main thread then blocks.
void startWatchdog() {
    std::thread([] {
        std::this_thread::sleep_for(CHANNEL_LIFE);
        std::fputs("kyr: the channel did not take the document in time\n", stderr);
        endProcess(EXIT_TOO_LONG);
    }).detach();
}

} // namespace

int run(const std::vector<std::string>& args) {
    const std::string first = args.empty() ? "" : args[0];
    if (args.size() == 1 && first == "--version") {
        std::printf("kyr %s\nSQLite %s\n", TALVIX_VERSION_TEXT, sqlite3_libversion());
        return 0;
    }
    if (first == "--print" && args.size() <= 2 && command(args, 1) != Command::Unknown) {
        std::shared_ptr<RunHistory> history;
        const std::string text = documentText(collect(command(args, 1), history), 2) + "\n";
        printOut(text);
        return 0;
    }
    if (args.size() == 2 && first == "watch" &&
        (args[1] == "on" || args[1] == "off" || args[1] == "status"))
        return scheduleCommand(args[1]);
    if ((args.size() == 2 && first == "watch" && args[1] == "run") ||
        (args.size() == 2 && first == "accept" && args[1] != "--undo") ||
        (args.size() == 3 && first == "accept" && args[1] == "--undo"))
        return watchCommand(args);
    if (args.size() >= 2 && first == "PIPE" && command(args, 2) != Command::Unknown) {
        if (!validChannelName(args[1])) return fail("not a channel name of ours", 2);
        const Command what = command(args, 2);
        startWatchdog();
        std::shared_ptr<RunHistory> history;
        const Delivery delivered =
            deliver(args[1], [what, &history] { return documentText(collect(what, history)); });
        history.reset();
        switch (delivered) {
        case Delivery::Written:
            return 0;
        case Delivery::CannotOpen:
            return fail("cannot open the channel", 3);
        case Delivery::CannotWrite:
            return fail("cannot write to the channel", 4);
        }
    }
    return fail("usage: kyr PIPE kyr_XXXX [report|history] | --print [report|history] | --version"
                " | watch run|on|off|status | accept [--undo] DISK",
                2);
}

} // namespace kyr
