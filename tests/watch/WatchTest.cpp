// The watch: runs under a clock the test sets, over days of a recorded disk whose counts grow,
// stay and grow again, with a desktop notification service of the test's own on a private
// session bus (notification-service.py); the counts a user accepts; which notice each change
// calls for; a disk in standby; and the program's lock.
#include "watch/Watch.h"
#include "FakeSysTree.h"
#include "document/Document.h"
#include "history/HistoryStore.h"
#include "linux/DBus.h"
#include "watch/Notices.h"
#include "watch/Notifier.h"
#include "watch/Schedule.h"
#include "watch/WatchFile.h"

#include "../udisks/RecordedBus.h"
#include "../unit/RecordedDisk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

extern char** environ;

using namespace kyr;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr UnixTime T0 = 1793613600; // 2026-11-02T10:00:00Z
constexpr UnixTime HOUR = 3600, DAY = 86400;
constexpr const char* SERVICE = TALVIX_SOURCE_DIR "/tests/watch/notification-service.py";

std::string text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A session bus of the test's own with the notification service on it, which writes each
// notice it is given to `record`, one JSON object a line.
class NotificationService {
  public:
    explicit NotificationService(const std::string& record)
        : record_(record), address_(bus_.address()) {
        if (address_.empty()) return;
        service_ = std::make_unique<kyr::test::Process>(
            std::vector<std::string>{"/usr/bin/python3", SERVICE, address_, record});
        ready_ = service_->firstLine() == "ready";
    }
    bool ready() const { return ready_; }
    const std::string& address() const { return address_; }
    // Every notice received so far.
    std::vector<Json> received() const {
        std::vector<Json> out;
        std::istringstream lines(text(record_));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.push_back(Json::parse(line));
        return out;
    }

  private:
    kyr::test::PrivateBus bus_;
    std::string record_, address_;
    std::unique_ptr<kyr::test::Process> service_;
    bool ready_ = false;
};

using Figures = std::map<std::string, std::string>;

class Watch : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = kyr::test::scratchFolder("kyr-watch");
        ASSERT_FALSE(folder_.empty());
        store_ = folder_ + "/history.sqlite";
        state_ = watchStateFile(store_);
        service_ = std::make_unique<NotificationService>(folder_ + "/received.jsonl");
        ASSERT_TRUE(service_->ready()) << "the notification service did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", service_->address().c_str(), 1);
        notifier_ = desktopNotifier();
        ASSERT_TRUE(notifier_);
    }
    void TearDown() override {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        notifier_.reset();
        service_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The queries of a run over recorded disks: the history's SATA disk with these figures,
    // then any fixtures named.
    ReportQueries queries(const Figures& ata, const std::vector<std::string>& fixtures = {}) {
        ReportQueries q;
        q.computer = [] { return Json::object(); };
        std::string disk = text(TALVIX_SOURCE_DIR "/tests/fixtures/disks/history-ata.disk.in");
        Figures figures = {{"SERIAL", "SER-1"},
                           {"REALLOCATED", "0"},
                           {"PENDING", "0"},
                           {"TEMPERATURE", "36"},
                           {"LBAS", "1000"}};
        for (const auto& [k, v] : ata)
            figures[k] = v;
        for (const auto& [k, v] : figures)
            for (size_t at; (at = disk.find("@" + k + "@")) != std::string::npos;)
                disk.replace(at, k.size() + 2, v);
        // In standby: the recorded standby disk's power state.
        if (asleep_) {
            const std::string sleeping =
                text(TALVIX_SOURCE_DIR "/tests/fixtures/disks/disk-asleep.disk");
            const size_t from = sleeping.find("[power-state]");
            disk += "\n" + sleeping.substr(from, sleeping.find("\n[", from) - from) + "\n";
        }
        const std::string path = folder_ + "/disk0.disk";
        std::ofstream(path) << disk;
        std::vector<std::string> paths = {path};
        for (const auto& f : fixtures)
            paths.push_back(TALVIX_SOURCE_DIR "/tests/fixtures/disks/" + f + ".disk");
        recorded_.clear();
        for (size_t i = 0; i < paths.size(); ++i) {
            auto recorded = std::make_shared<talvix::test::RecordedDisk>(
                talvix::test::RecordedDisk::load(paths[i]));
            recorded_.push_back(recorded);
            const int index = static_cast<int>(i);
            q.disks.push_back({[recorded, index] { return diskReport(*recorded, index); },
                               std::to_string(i), nullptr});
        }
        return q;
    }

    WatchOutcome watch(UnixTime now, const Figures& ata,
                       const std::vector<std::string>& fixtures = {}) {
        const auto by = Clock::now() + std::chrono::seconds(20);
        return watchRun(queries(ata, fixtures), openHistory(store_, now, HistoryMode::Record),
                        state_, notifier_.get(), by, by + std::chrono::seconds(10));
    }

    // What a run from the plugin shows at `now`: the document, judged with what was accepted.
    Json shown(UnixTime now, const Figures& ata) {
        auto history = std::make_shared<WatchHistory>(openHistory(store_, now, HistoryMode::Record),
                                                      readWatchState(state_));
        ReportQueries q = queries(ata);
        q.history = history;
        Json doc = assembleDocument(std::move(q), Clock::now() + std::chrono::seconds(20));
        addNotices(doc, readWatchState(state_));
        return doc;
    }

    WatchOutcome accept(UnixTime now, const Figures& ata, const std::string& name, bool undo) {
        return acceptCounts([this, ata] { return queries(ata); },
                            [this, now] { return openHistory(store_, now, HistoryMode::Read); },
                            state_, name, undo,
                            [] { return Clock::now() + std::chrono::seconds(20); });
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const Json& n : service_->received())
            out.push_back(n["summary"].get<std::string>());
        return out;
    }

    long long samples(UnixTime now) {
        const auto history = openHistory(store_, now, HistoryMode::Read);
        const auto id = diskIdentity(Json{{"model", "HISTORY TEST HDD"}, {"serial", "SER-1"}});
        const auto past = history->past(*id, now);
        return past ? past->samples : 0;
    }

    std::string folder_, store_, state_;
    bool asleep_ = false; // the history's disk in standby
    std::unique_ptr<NotificationService> service_;
    std::unique_ptr<Notifier> notifier_;
    std::vector<std::shared_ptr<talvix::test::RecordedDisk>> recorded_;
};

const std::string DISK = "0 HISTORY TEST HDD";

} // namespace

// Over days of a disk whose reallocated sectors grow, stay, and grow again: one sample an hour,
// a notice for each change on the session bus, and none twice.
TEST_F(Watch, OneNoticePerChangeOverDays) {
    const struct {
        UnixTime at;
        const char* reallocated;
        const char* notice; // the title the service receives, or none
    } runs[] = {
        {T0, "0", nullptr},
        {T0 + 20 * 60, "0", nullptr}, // the same hour: no sample, nothing new
        {T0 + DAY, "8", "0 HISTORY TEST HDD: Caution: +8 reallocated sectors in 24 hours"},
        {T0 + DAY + HOUR, "8", nullptr},
        {T0 + 2 * DAY, "8", nullptr},
        {T0 + 3 * DAY, "8", nullptr},
        {T0 + 4 * DAY, "12", "0 HISTORY TEST HDD: +4 reallocated sectors (12 now)"},
        {T0 + 4 * DAY + HOUR, "12", nullptr},
        {T0 + 5 * DAY, "12", nullptr},
    };
    std::vector<std::string> expected;
    for (const auto& r : runs) {
        SCOPED_TRACE(isoTime(r.at));
        const WatchOutcome out = watch(r.at, {{"REALLOCATED", r.reallocated}});
        EXPECT_EQ(out.code, 0) << out.text;
        if (r.notice) expected.push_back(r.notice);
        EXPECT_EQ(titles(), expected);
        EXPECT_EQ(out.text, r.notice ? std::string(r.notice) + "\n" : "");
    }
    EXPECT_EQ(samples(T0 + 6 * DAY), 8)
        << "one a disk an hour: the second run of an hour adds none";

    const auto received = service_->received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]["app"], "Talvix");
    EXPECT_EQ(received[0]["body"],
              "+8 reallocated sectors (8 now)\n"
              "+8 reallocated sectors in 24 hours: the drive keeps finding bad sectors: a growing "
              "count is the strongest published sign of a coming failure. What to do: back up "
              "your data now, and plan to replace the drive");
    EXPECT_EQ(received[0]["hints"]["urgency"], 1);

    // The tree shows the last notice, with its time.
    const Json doc = shown(T0 + 5 * DAY + 2 * HOUR, {{"REALLOCATED", "12"}});
    const Json& notice = doc["disks"][0]["notice"];
    EXPECT_EQ(notice["time"], "2026-11-06T10:00:00Z");
    EXPECT_EQ(notice["shown"], true);
    EXPECT_EQ(notice["text"].get<std::string>().rfind(runs[6].notice, 0), 0u) << notice;
}

// Accepted counts: quiet and good while they stay, caution again with what came since, and
// undone on the user's word.
TEST_F(Watch, AnAcceptedCountStaysQuietUntilItChanges) {
    watch(T0, {{"REALLOCATED", "0"}});
    watch(T0 + DAY, {{"REALLOCATED", "8"}});
    ASSERT_EQ(titles().size(), 1u);

    const WatchOutcome accepted = accept(T0 + 2 * DAY, {{"REALLOCATED", "8"}}, DISK, false);
    EXPECT_EQ(accepted.code, 0);
    EXPECT_EQ(accepted.text, DISK + ": accepted 8 reallocated sectors; now: Health good (8 "
                                    "reallocated sectors accepted on 2026-11-04)\n");

    for (int day = 2; day <= 6; ++day)
        EXPECT_EQ(watch(T0 + day * DAY, {{"REALLOCATED", "8"}}).text, "") << day;
    EXPECT_EQ(titles().size(), 1u) << "no notice while the count stays as accepted";
    Json doc = shown(T0 + 6 * DAY + HOUR, {{"REALLOCATED", "8"}});
    EXPECT_EQ(doc["disks"][0]["verdict"], "good");
    EXPECT_EQ(doc["disks"][0]["summary"],
              "Health good (8 reallocated sectors accepted on 2026-11-04)");
    EXPECT_EQ(doc["disks"][0]["explained"]["2"],
              "8 reallocated sectors accepted on 2026-11-04: you accepted this count; it has not "
              "grown since. What to do: nothing while it stays; one more and the disk is in "
              "caution again");

    // One more sector: caution again, by what came since.
    watch(T0 + 7 * DAY, {{"REALLOCATED", "9"}});
    ASSERT_EQ(titles().size(), 2u);
    EXPECT_EQ(titles()[1], DISK + ": Caution: +1 reallocated sector since accepted");
    doc = shown(T0 + 7 * DAY + HOUR, {{"REALLOCATED", "9"}});
    EXPECT_EQ(doc["disks"][0]["verdict"], "caution");
    EXPECT_EQ(doc["disks"][0]["reasons"][0],
              "Reallocated Sectors Count (05) 8 → 9 since accepted on 2026-11-04");
    EXPECT_EQ(doc["disks"][0]["reasons"][1],
              "Reallocated Sectors Count (05) raw 9 > 0 (+1 since accepted 8 on 2026-11-04)");
    EXPECT_EQ(doc["disks"][0]["explained"]["2"].get<std::string>().rfind(
                  "9 reallocated sectors, +1 since accepted: ", 0),
              0u);

    // Undone: the count's own rule again, and the user's word raises no notice.
    const WatchOutcome undone = accept(T0 + 8 * DAY, {{"REALLOCATED", "9"}}, "0", true);
    EXPECT_EQ(undone.code, 0);
    EXPECT_EQ(undone.text, DISK + ": accepted counts dropped; now: Caution: +9 reallocated "
                                  "sectors in 8 days\n");
    EXPECT_EQ(watch(T0 + 8 * DAY + HOUR, {{"REALLOCATED", "9"}}).text, "");
    EXPECT_EQ(titles().size(), 2u);

    const struct {
        const char* name;
        std::string said;
    } refused[] = {
        {"9 NO SUCH DISK", "no disk named \"9 NO SUCH DISK\" (name it as the tree does)\n"},
        {"0", DISK + ": nothing was accepted\n"},
    };
    for (const auto& r : refused) {
        const WatchOutcome out = accept(T0 + 9 * DAY, {{"REALLOCATED", "9"}}, r.name, true);
        EXPECT_EQ(out.code, 1);
        EXPECT_EQ(out.text, r.said);
    }
    const WatchOutcome nothing = accept(T0 + 9 * DAY, {}, DISK, false);
    EXPECT_EQ(nothing.text, DISK + ": no count to accept (Health good)\n");
}

// A disk in standby is asked nothing that would wake it, and raises no notice; the disk beside
// it is watched as ever.
TEST_F(Watch, ADiskInStandbyIsNotAsked) {
    watch(T0, {}, {"disk-asleep"});
    const WatchOutcome out = watch(T0 + DAY, {{"PENDING", "8"}}, {"disk-asleep"});
    ASSERT_EQ(recorded_.size(), 2u);
    const std::vector<DiskQuestion> allowed = {DiskQuestion::Descriptor, DiskQuestion::Geometry,
                                               DiskQuestion::PowerState};
    for (DiskQuestion q : recorded_[1]->asked)
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), q), allowed.end())
            << "asked " << static_cast<int>(q);
    EXPECT_EQ(titles(),
              std::vector<std::string>{DISK + ": Caution: +8 pending sectors in 24 hours"});
    EXPECT_EQ(out.text, DISK + ": Caution: +8 pending sectors in 24 hours\n");
}

// The hours a disk was in standby for are noted in the history, and its text says so once the
// disk is read again; a run later in the same hour that finds it awake takes the hour's sample.
TEST_F(Watch, TheHistoryNotesTheHoursSkippedInStandby) {
    const struct {
        UnixTime at;
        bool asleep;
        long long samples;   // in the store after the run
        const char* history; // the disk's history text, where it is awake
    } runs[] = {
        {T0, false, 1, "1 sample since 2 Nov 2026, 10:00 UTC"},
        {T0 + HOUR, true, 1, nullptr},
        {T0 + HOUR + 20 * 60, false, 2, "2 samples since 2 Nov 2026, 10:00 UTC"},
        {T0 + 2 * HOUR, true, 2, nullptr},
        {T0 + 3 * HOUR + 5 * 60, true, 2, nullptr},
        {T0 + 4 * HOUR, false, 3,
         "3 samples since 2 Nov 2026, 10:00 UTC; 2 hours skipped in the last 30 days, the disk "
         "in standby (the last 2 Nov 2026, 13:05 UTC)"},
        // Thirty days on, the hours skipped then are past.
        {T0 + 31 * DAY, false, 4, "4 samples since 2 Nov 2026, 10:00 UTC"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(isoTime(r.at));
        asleep_ = r.asleep;
        const WatchOutcome out = watch(r.at, {});
        EXPECT_EQ(out.code, 0) << out.text;
        EXPECT_EQ(samples(r.at + 60), r.samples);
        if (r.at == T0) {
            // As a store of this version made before the hours were noted has it.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(store_.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "DROP TABLE skipped", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        if (r.asleep) {
            const std::vector<DiskQuestion> allowed = {
                DiskQuestion::Descriptor, DiskQuestion::Geometry, DiskQuestion::PowerState};
            for (DiskQuestion q : recorded_[0]->asked)
                EXPECT_NE(std::find(allowed.begin(), allowed.end(), q), allowed.end())
                    << "asked " << static_cast<int>(q);
            continue;
        }
        asleep_ = false;
        const Json doc = shown(r.at + 30, {});
        EXPECT_EQ(doc["disks"][0].value("history", ""), r.history);
    }
}

// Without a notification service the notice is kept, and the tree shows it as not shown.
TEST_F(Watch, WithoutASessionBusTheNoticeIsKept) {
    notifier_.reset();
    watch(T0, {});
    const WatchOutcome out = watch(T0 + DAY, {{"PENDING", "8"}});
    EXPECT_EQ(out.text, DISK + ": Caution: +8 pending sectors in 24 hours (kept: no notification "
                               "service)\n");
    EXPECT_TRUE(titles().empty());
    const Json doc = shown(T0 + DAY + HOUR, {{"PENDING", "8"}});
    EXPECT_EQ(doc["disks"][0]["notice"]["shown"], false);
    EXPECT_EQ(doc["disks"][0]["notice"]["time"], "2026-11-03T10:00:00Z");
}

namespace {

// A disk's object as the document has it, for the notice rules alone.
Json disk(const char* verdict, const char* summary, std::optional<double> lifeLeftDays = {}) {
    Json d = {{"name", "sda"},
              {"model", "Disk"},
              {"verdict", verdict},
              {"summary", summary},
              {"explained", {{"1", "what to do"}}}};
    if (lifeLeftDays)
        d["changes"] = {{"lifeLeft", "about 80 days at this rate"},
                        {"lifeLeftDays", *lifeLeftDays}};
    return d;
}

} // namespace

// Which notice each change calls for: worse once, better once, a bad disk once a day, a figure
// around its limit once a day at most, the life left once below 90 days, standby nothing.
TEST(Notices, EachChangeOnceAndNoReasonTwiceADay) {
    const struct {
        const char* what;
        std::vector<std::tuple<UnixTime, Json, const char*>> runs; // when, the disk, the title
    } cases[] = {
        {"a temperature around its limit",
         {{0, disk("good", "Health good"), nullptr},
          {HOUR, disk("caution", "Caution: hot: 60 °C, limit 60 °C"),
           "sda Disk: Caution: hot: 60 °C, limit 60 °C"},
          {2 * HOUR, disk("good", "Health good"), "sda Disk: Better: Health good"},
          {3 * HOUR, disk("caution", "Caution: hot: 61 °C, limit 60 °C"), nullptr},
          {4 * HOUR, disk("good", "Health good"), nullptr},
          {5 * HOUR, disk("caution", "Caution: hot: 60 °C, limit 60 °C"), nullptr},
          {DAY + 2 * HOUR, disk("caution", "Caution: hot: 60 °C, limit 60 °C"), nullptr},
          {DAY + 3 * HOUR, disk("good", "Health good"), "sda Disk: Better: Health good"},
          {DAY + 4 * HOUR, disk("caution", "Caution: hot: 60 °C, limit 60 °C"),
           "sda Disk: Caution: hot: 60 °C, limit 60 °C"}}},
        {"a bad disk, recalled once a day until it changes",
         {{0, disk("bad", "Bad: SMART status failing"), "sda Disk: Bad: SMART status failing"},
          {HOUR, disk("bad", "Bad: SMART status failing"), nullptr},
          {DAY - HOUR, disk("bad", "Bad: SMART status failing"), nullptr},
          {DAY, disk("bad", "Bad: SMART status failing"),
           "sda Disk: Still bad: SMART status failing"},
          {DAY + HOUR, disk("caution", "Caution: 8 pending sectors"),
           "sda Disk: Better: Caution: 8 pending sectors"},
          {2 * DAY + HOUR, disk("caution", "Caution: 8 pending sectors"), nullptr}}},
        {"caution, then bad, then standby",
         {{0, disk("caution", "Caution: 8 pending sectors"),
           "sda Disk: Caution: 8 pending sectors"},
          {HOUR, disk("bad", "Bad: SMART status failing"), "sda Disk: Bad: SMART status failing"},
          {2 * HOUR, disk("unknown", "Health unknown"), nullptr},
          {3 * HOUR, disk("bad", "Bad: SMART status failing"), nullptr}}},
        {"the life left below 90 days",
         {{0, disk("good", "Health good", 120.0), nullptr},
          {DAY, disk("good", "Health good", 89.0),
           "sda Disk: life left about 80 days at this rate"},
          {2 * DAY, disk("good", "Health good", 88.0), nullptr},
          {3 * DAY, disk("good", "Health good", 87.0), nullptr}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WatchDisk seen;
        for (const auto& [at, d, title] : c.runs) {
            SCOPED_TRACE(at);
            const auto notice = noticeFor(d, {}, seen, T0 + at);
            EXPECT_EQ(notice ? notice->title : "-", title ? title : "-");
            if (notice) {
                EXPECT_EQ(notice->urgent, d["verdict"] == "bad");
            }
        }
    }
}

// The watch's record read back as written, and a record that is not ours started afresh.
TEST(WatchRecord, ReadsBackWhatItWroteAndStartsAfreshFromAnythingElse) {
    const std::string folder = kyr::test::scratchFolder("kyr-watch-record");
    ASSERT_FALSE(folder.empty());
    const std::string file = watchStateFile(folder + "/history.sqlite");
    EXPECT_EQ(file, folder + "/watch.json");
    WatchState state;
    WatchDisk& d = state.disks["Model\nSER"];
    d.name = "sda Model";
    d.verdict = "caution";
    d.counts = {{"05", 8}};
    d.noticed = {{"worse:caution", T0}};
    d.last = WatchNotice{T0, "sda Model: Caution", "what to do", true};
    d.accepted = {{"05", 8}};
    d.acceptedTime = T0;
    ASSERT_TRUE(writeWatchState(file, state));
    const WatchState back = readWatchState(file);
    ASSERT_EQ(back.disks.count("Model\nSER"), 1u);
    const WatchDisk& b = back.disks.at("Model\nSER");
    EXPECT_EQ(b.verdict, "caution");
    EXPECT_EQ(b.counts, d.counts);
    EXPECT_EQ(b.noticed, d.noticed);
    ASSERT_TRUE(b.last);
    EXPECT_EQ(b.last->body, "what to do");
    EXPECT_EQ(acceptedCounts(b).at(0).date, "2026-11-02");
    for (const char* other : {"not json", "[1, 2]", "{\"disks\": 3}", ""}) {
        std::ofstream(file) << other;
        EXPECT_TRUE(readWatchState(file).disks.empty()) << other;
    }
    fs::remove_all(folder);
}

// The program: `kyr watch run` with no notification service keeps its record; a second run
// while one holds the lock does nothing.
TEST(WatchProgram, RunsOnceAtATime) {
    const std::string folder = kyr::test::scratchFolder("kyr-watch-program");
    ASSERT_FALSE(folder.empty());
    const std::string run = "env XDG_STATE_HOME=" + folder +
                            " DBUS_SESSION_BUS_ADDRESS= XDG_RUNTIME_DIR= " KYR_PATH
                            " watch run 2>&1; echo \"rc=$?\"";
    const auto output = [&run] {
        std::string out;
        FILE* p = popen(run.c_str(), "r");
        if (!p) return out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
        return out;
    };
    EXPECT_NE(output().find("rc=0"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + "/talvix/watch.json"));
    {
        const auto held = WatchLock::take(folder + "/talvix/watch.lock");
        ASSERT_TRUE(held);
        EXPECT_EQ(output(), "kyr: another watch run or acceptance is running: this one does "
                            "nothing\nrc=3\n");
    }
    EXPECT_NE(output().find("rc=0"), std::string::npos) << "the lock goes with its holder";
    fs::remove_all(folder);
}

namespace {

// A folder that stands for the user's configuration and runtime folders, and a runner that only
// records the commands it is given.
class Schedule : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = kyr::test::scratchFolder("kyr-schedule");
        ASSERT_FALSE(folder_.empty());
        fs::create_directories(folder_ + "/run");
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder_ + "/run").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        if (socket_ >= 0) close(socket_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // A user instance of systemd: its private socket.
    void userInstance() {
        fs::create_directories(folder_ + "/run/systemd");
        socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string path = folder_ + "/run/systemd/private";
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ScheduleOutcome schedule(bool on, int answer = 0) {
        return scheduleWatch(on, PROGRAM, [this, answer](const std::vector<std::string>& words) {
            std::string line;
            for (const auto& w : words)
                line += (line.empty() ? "" : " ") + w;
            commands_.push_back(line);
            return answer;
        });
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        const std::string root = folder_ + "/config";
        if (!fs::exists(root)) return out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            out.push_back(e.path().lexically_relative(root).string() +
                          (e.is_symlink() ? " -> " + fs::read_symlink(e.path()).string() : ""));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string unit(const char* name) const {
        return text(folder_ + "/config/systemd/user/" + name);
    }

    static constexpr const char* PROGRAM = "/opt/My Tools/Talvix-linux/core/kyr";
    std::string folder_;
    int socket_ = -1;
    std::vector<std::string> commands_;
};

} // namespace

// Where no user instance of systemd runs, `on` writes the units and enables them as systemctl
// would, says so and gives the crontab line; `off` leaves nothing behind.
TEST_F(Schedule, WithoutAUserInstanceTheUnitsWaitAndTheCrontabLineIsGiven) {
    EXPECT_EQ(watchScheduleState(), "off");
    const ScheduleOutcome on = schedule(true);
    EXPECT_EQ(on.code, 0);
    EXPECT_NE(on.text.find("No systemd user instance runs here now"), std::string::npos) << on.text;
    EXPECT_NE(on.text.find("\n  0 * * * * '/opt/My Tools/Talvix-linux/core/kyr' watch run\n"),
              std::string::npos)
        << on.text;
    EXPECT_TRUE(commands_.empty());
    EXPECT_EQ(files(), (std::vector<std::string>{
                           "systemd", "systemd/user", "systemd/user/talvix-watch.service",
                           "systemd/user/talvix-watch.timer", "systemd/user/timers.target.wants",
                           "systemd/user/timers.target.wants/talvix-watch.timer -> "
                           "../talvix-watch.timer"}));
    EXPECT_NE(unit("talvix-watch.service")
                  .find("\nExecStart=\"/opt/My Tools/Talvix-linux/core/kyr\" watch run\n"),
              std::string::npos);
    EXPECT_NE(unit("talvix-watch.timer").find("\nOnCalendar=hourly\n"), std::string::npos);
    EXPECT_EQ(watchScheduleState(), "on (systemd user timer talvix-watch.timer in " + folder_ +
                                        "/config/systemd/user; no systemd user instance runs now)");
    EXPECT_EQ(schedule(true).code, 0) << "on twice is on";

    const ScheduleOutcome off = schedule(false);
    EXPECT_EQ(off.code, 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"systemd", "systemd/user"}));
    EXPECT_EQ(watchScheduleState(), "off");
    EXPECT_TRUE(commands_.empty());
}

// Where one runs, systemctl enables and starts the timer, and disables it again.
TEST_F(Schedule, AUserInstanceEnablesTheTimer) {
    userInstance();
    EXPECT_EQ(schedule(true).text,
              "watch on: " + folder_ + "/config/systemd/user/talvix-watch.timer, every hour\n");
    EXPECT_EQ(commands_,
              (std::vector<std::string>{"systemctl --user daemon-reload",
                                        "systemctl --user enable --now talvix-watch.timer"}));
    commands_.clear();
    EXPECT_EQ(schedule(false).code, 0);
    EXPECT_EQ(commands_,
              (std::vector<std::string>{"systemctl --user disable --now talvix-watch.timer",
                                        "systemctl --user daemon-reload"}));
    EXPECT_EQ(files(), (std::vector<std::string>{"systemd", "systemd/user"}));

    const ScheduleOutcome refused = schedule(true, 1);
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.text.find("could not enable talvix-watch.timer"), std::string::npos);
}

// Where the notices go: the session bus the environment names, else the user's own bus socket
// in the runtime folder; none where neither is.
TEST(SessionBus, FromTheEnvironmentOrTheRuntimeFolder) {
    const std::string folder = kyr::test::scratchFolder("kyr-session-bus");
    ASSERT_FALSE(folder.empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/somewhere/bus", 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    EXPECT_EQ(sessionBusAddress(), "unix:path=/somewhere/bus");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(sessionBusAddress(), "") << "no socket in the runtime folder";
    std::ofstream(folder + "/bus") << "not a socket";
    EXPECT_EQ(sessionBusAddress(), "");
    fs::remove(folder + "/bus");
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (folder + "/bus").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(sessionBusAddress(), "unix:path=" + folder + "/bus");
    close(s);
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(folder);
}
