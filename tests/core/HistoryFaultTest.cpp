// The disk history's store against the faults of the world it lives in: a file system that is
// full or read-only (a small tmpfs of its own), damaged pages, cores starting at once, files
// of wider rights or a link in the store's place, and when its syncs happen.
#include "HistoryRuns.h"
#include "history/HistoryStore.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

using namespace kyr::test;

namespace {

// A tmpfs of 1 MiB of the test's own, mounted while it lives; none where this process may not
// mount (`why` then says so).
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& at) : at_(at) {
        fs::create_directories(at_);
        if (mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
            why_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
    }
    ~SmallFileSystem() {
        if (why_.empty()) umount2(at_.c_str(), MNT_DETACH);
    }
    const std::string& why() const { return why_; }
    bool readOnly(bool on) {
        return mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0), "size=1m") ==
               0;
    }
    // Writes a file until the file system has no room left.
    void fill() {
        std::FILE* f = std::fopen((at_ + "/filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0)
            ;
        std::fclose(f);
    }
    void empty() { fs::remove(at_ + "/filler"); }

  private:
    std::string at_, why_;
};

class HistoryFaults : public History {
  protected:
    // The store's samples, read by another program; -1 where it cannot be read.
    long long samples() { return count("SELECT count(*) FROM sample"); }
    std::vector<std::string> damagedCopies() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(fs::path(store_).parent_path()))
            if (const std::string name = e.path().filename().string();
                name.starts_with("history.sqlite.damaged-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm"))
                out.push_back(name);
        return out;
    }
    // What `kyr --print history` prints of the disk: its samples as CSV lines, header first.
    std::vector<std::string> printed(UnixTime now) {
        const auto reader = openHistory(store_, now, HistoryMode::Read);
        const auto lines = historyCsv(*reader, {"HISTORY TEST HDD\nSER-1", "", ""});
        reader->finish();
        readNote_ = reader->note();
        return lines;
    }
    std::string readNote_;
};

// A full or read-only file system is no damage: the store stays as it is, the run's sample is
// skipped with a note that says why, the document is as without a history (but for what could
// be read of it), and once the fault is gone the store goes on from where it was. A store is
// read where nothing can be written.
TEST_F(HistoryFaults, AFullOrReadOnlyFileSystemLeavesTheStoreAsItIs) {
    SmallFileSystem small(folder_ + "/state");
    if (!small.why().empty()) GTEST_SKIP() << small.why();
    store_ = folder_ + "/state/history.sqlite";
    for (int i = 0; i < 3; ++i)
        run(T0 + i * HOUR, {ata()});
    last_.reset();
    const Json without = assemble(queriesFor({ata()}));
    const struct {
        const char* what;
        std::function<void()> make, undo;
        const char* cause;
    } cases[] = {
        // The log closed by another program first: the run's write needs room the file system
        // no longer has (a log kept from run to run has its room already).
        {"full",
         [&] {
             samples();
             small.fill();
         },
         [&] { small.empty(); }, "no space left on device"},
        {"read-only", [&] { ASSERT_TRUE(small.readOnly(true)); },
         [&] { ASSERT_TRUE(small.readOnly(false)); }, "read-only file system"},
    };
    UnixTime now = T0 + 3 * HOUR;
    long long kept = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        for (int round = 0; round < 3; ++round, now += HOUR) {
            Json doc = run(now, {ata()});
            last_.reset();
            ASSERT_TRUE(doc["history"].contains("note"));
            const auto note = doc["history"]["note"].get<std::string>();
            EXPECT_NE(note.find(c.cause), std::string::npos) << note;
            EXPECT_NE(note.find("kept as it is"), std::string::npos) << note;
            EXPECT_EQ(doc["incomplete"][0]["reason"], note);
            // As without a history, but for what could still be read of it.
            doc.erase("history");
            doc["incomplete"] = Json::array();
            for (const char* list : {"disks", "allDisks"})
                doc[list][0].erase("changes");
            EXPECT_EQ(doc, without);
            EXPECT_TRUE(damagedCopies().empty());
        }
        // Reading needs no write.
        const auto lines = printed(now);
        EXPECT_EQ(lines.size(), static_cast<size_t>(kept + 1)) << readNote_;
        c.undo();
        EXPECT_EQ(samples(), kept);
        EXPECT_EQ(run(now, {ata()})["disks"][0]["changes"]["samples"], kept + 1);
        last_.reset();
        ++kept;
        now += HOUR;
    }
    // A store on a read-only file system without a log beside it (another program closed it
    // last) is read as well.
    EXPECT_EQ(samples(), kept);
    ASSERT_FALSE(fs::exists(store_ + "-wal"));
    ASSERT_TRUE(small.readOnly(true));
    EXPECT_EQ(printed(now).size(), static_cast<size_t>(kept + 1)) << readNote_;
    ASSERT_TRUE(small.readOnly(false));
}

// Cores that start at once on an empty folder: each finds the store being made by another
// made, never another program's.
TEST_F(HistoryFaults, CoresStartingAtOnceMakeOneStore) {
    constexpr int TRIALS = 60, CORES = 4;
    for (int trial = 0; trial < TRIALS; ++trial) {
        for (const char* beside : {"", "-wal", "-shm"})
            fs::remove(store_ + beside);
        std::atomic<int> ready = 0;
        std::string notes[CORES];
        std::vector<std::thread> cores;
        for (int i = 0; i < CORES; ++i)
            cores.emplace_back([&, i] {
                ++ready;
                while (ready < CORES)
                    std::this_thread::yield();
                const auto h = openHistory(store_, T0 + i * 60, HistoryMode::Record);
                h->prepare();
                h->finish();
                notes[i] = h->note();
            });
        for (auto& core : cores)
            core.join();
        for (const std::string& note : notes)
            EXPECT_TRUE(note.empty() || note == "the store was busy: this run's sample was skipped")
                << "trial " << trial << ": " << note;
        ASSERT_TRUE(damagedCopies().empty()) << "trial " << trial;
    }
}

// Each page of a small store overwritten in turn: what is made from the samples is made anew,
// every sample that can be read is kept in a new store, the note says how many were lost, and
// the store is whole from that run on.
TEST_F(HistoryFaults, ADamagedPageCostsOnlyTheSamplesOnIt) {
    // Samples of three disks over ten days, a few an hour apart.
    UnixTime now = T0;
    for (int day = 0; day < 10; ++day)
        for (int h = 0; h < 8; ++h, now += HOUR)
            run(now, {ata(), ata({{"SERIAL", "SER-2"}}), nvme({{"SERIAL", "SER-3"}})});
    now += 16 * HOUR;
    last_.reset();
    const long long all = samples();
    ASSERT_EQ(all, 240);
    const std::string pristine = folder_ + "/pristine.sqlite";
    fs::copy_file(store_, pristine);
    const auto pages = fs::file_size(pristine) / 4096;
    ASSERT_GT(pages, 5u);
    // The root of the samples' table: all of them are lost with it.
    const auto sampleRoot = count("SELECT rootpage FROM sqlite_master WHERE name = 'sample'");
    for (std::uintmax_t page = 1; page < pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1) + " of " + std::to_string(pages));
        for (const auto& e : fs::directory_iterator(folder_))
            if (e.path().filename().string().starts_with("history.sqlite")) fs::remove(e.path());
        fs::copy_file(pristine, store_);
        {
            std::fstream f(store_, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(page * 4096));
            const std::string junk(4096, '\x5a');
            f.write(junk.data(), junk.size());
        }
        // Damage the run's reading meets is mended before its document; damage only the daily
        // check finds, after it, and the next run's document says so.
        Json doc = run(now, {ata()});
        last_.reset();
        EXPECT_EQ(integrity(), "ok");
        const long long kept = samples();
        Json next = run(now + HOUR, {ata()});
        last_.reset();
        std::string note = doc["history"].value("note", "");
        if (note.empty()) {
            note = next["history"].value("note", "");
            EXPECT_TRUE(note.empty() || note.starts_with("after the last run, ")) << note;
        } else {
            EXPECT_FALSE(next["history"].contains("note")) << next["history"];
        }
        long long lost = 0;
        if (const auto at = note.find(" kept in a new store, "); at != std::string::npos) {
            lost = std::stoll(note.substr(at + 22));
            EXPECT_EQ(damagedCopies().size(), 1u);
        } else {
            EXPECT_TRUE(damagedCopies().empty()) << note;
        }
        if (static_cast<long long>(page) + 1 != sampleRoot) {
            EXPECT_LT(lost, all / 2) << note;
        }
        // This run's sample too, where its disk's row could be read.
        EXPECT_GE(kept + lost, all) << note;
        EXPECT_LE(kept + lost, all + 1) << note;
        // The runs after find nothing more to say.
        EXPECT_FALSE(run(now + 2 * HOUR, {ata()})["history"].contains("note"));
        last_.reset();
        EXPECT_EQ(printed(now + 2 * HOUR).size() - 1,
                  static_cast<size_t>(count("SELECT count(*) FROM sample WHERE disk = (SELECT id "
                                            "FROM disk WHERE serial = 'SER-1')")));
    }
}

// Damaged starts one after another keep a few copies only, the oldest going.
TEST_F(HistoryFaults, AFewDamagedCopiesAreKept) {
    for (int i = 0; i < 8; ++i) {
        std::ofstream(store_) << std::string(5000, 'x');
        const Json doc = run(T0 + i * DAY, {ata()});
        last_.reset();
        EXPECT_NE(doc["history"]["note"].get<std::string>().find("moved aside"), std::string::npos);
    }
    const auto copies = damagedCopies();
    EXPECT_EQ(copies.size(), 3u);
    EXPECT_TRUE(std::find(copies.begin(), copies.end(),
                          "history.sqlite.damaged-" + std::string("20261109T100000")) !=
                copies.end());
}

// Small faults of a store's figures and files.
TEST_F(HistoryFaults, FiguresTheStoreCannotHoldAreNone) {
    for (int i = 0; i < 5; ++i)
        run(T0 + i * HOUR, {ata()});
    last_.reset();
    change("UPDATE sample SET temperature = 9e999; UPDATE report SET samples = -5, "
           "temperature_max = 9e999, month_temperature_max = 9e999");
    const Json changes = run(T0 + 5 * HOUR, {ata()})["disks"][0]["changes"];
    last_.reset();
    EXPECT_EQ(changes["samples"], 6) << "the store's count";
    // Only this run's temperature is a figure.
    EXPECT_EQ(changes["last30Days"]["temperatureMax"], 36) << changes["last30Days"];
    EXPECT_EQ(changes["sinceFirst"]["temperatureMax"], 36) << changes["sinceFirst"];
    for (const auto& t : changes["texts"])
        EXPECT_EQ(t.get<std::string>().find("?"), std::string::npos) << t;
}

// The store and its folder are the user's own; a link in the store's place is never followed;
// a path too long for SQLite says so.
TEST_F(HistoryFaults, TheStoreIsTheUsersOwnAndNeverALink) {
    const auto mode = [](const std::string& path) {
        struct stat st = {};
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
    };
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string old = saved ? saved : "";
    const auto userRun = [&](const std::string& state, UnixTime now) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        ReportQueries queries = queriesFor({ata()});
        queries.history = userHistory(now, HistoryMode::Record);
        saved ? setenv("XDG_STATE_HOME", old.c_str(), 1) : unsetenv("XDG_STATE_HOME");
        Json doc = assemble(std::move(queries));
        return doc;
    };
    {
        SCOPED_TRACE("made anew");
        const Json doc = userRun(folder_ + "/new", T0);
        EXPECT_FALSE(doc["history"].contains("note")) << doc["history"];
        EXPECT_EQ(mode(folder_ + "/new/talvix"), 0700u);
        EXPECT_EQ(mode(folder_ + "/new/talvix/history.sqlite"), 0600u);
        EXPECT_EQ(mode(folder_ + "/new/talvix/history.sqlite-wal"), 0600u);
        EXPECT_EQ(mode(folder_ + "/new/talvix/history.sqlite-shm"), 0600u);
    }
    {
        SCOPED_TRACE("narrowed");
        fs::create_directories(folder_ + "/wide/talvix");
        chmod((folder_ + "/wide/talvix").c_str(), 0755);
        fs::copy_file(folder_ + "/new/talvix/history.sqlite",
                      folder_ + "/wide/talvix/history.sqlite");
        chmod((folder_ + "/wide/talvix/history.sqlite").c_str(), 0644);
        const Json doc = userRun(folder_ + "/wide", T0 + HOUR);
        EXPECT_FALSE(doc["history"].contains("note")) << doc["history"];
        EXPECT_EQ(doc["disks"][0]["changes"]["samples"], 2);
        EXPECT_EQ(mode(folder_ + "/wide/talvix"), 0700u);
        EXPECT_EQ(mode(folder_ + "/wide/talvix/history.sqlite"), 0600u);
    }
    {
        SCOPED_TRACE("a link to a file of the user's");
        std::ofstream(folder_ + "/users-file");
        fs::create_symlink(folder_ + "/users-file", store_);
        const Json doc = run(T0, {ata()});
        last_.reset();
        EXPECT_EQ(doc["history"]["note"],
                  "no history: history.sqlite is a symbolic link, which the store is never "
                  "opened through");
        EXPECT_EQ(fs::file_size(folder_ + "/users-file"), 0u);
        EXPECT_TRUE(fs::is_symlink(store_));
    }
    {
        SCOPED_TRACE("a path over 512 bytes");
        std::string deep = folder_;
        while (deep.size() < 600)
            deep += "/" + std::string(60, 'd');
        fs::create_directories(deep);
        store_ = deep + "/history.sqlite";
        const Json doc = run(T0, {ata()});
        last_.reset();
        const std::string note = doc["history"].value("note", "");
        EXPECT_TRUE(note.empty() || note.find("longer than SQLite opens") != std::string::npos)
            << note;
    }
}

// The run's commit before the document syncs nothing; what it committed is synced and folded
// into the store once the document is out, and the log stays for the next run.
// While one lives, SQLite's files count their syncs: the default file layer under another
// name, with its files' methods but for a sync that counts.
class SyncCount {
  public:
    SyncCount() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.pNext = nullptr;
        vfs_.zName = "talvix-sync-count";
        vfs_.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                        int* out) {
            const int rc = base_->xOpen(base_, name, file, flags, out);
            if (rc == SQLITE_OK && file->pMethods) {
                if (!inner_) {
                    inner_ = file->pMethods;
                    methods_ = *inner_;
                    methods_.xSync = [](sqlite3_file* f, int how) {
                        ++syncs;
                        return inner_->xSync(f, how);
                    };
                }
                if (file->pMethods == inner_) file->pMethods = &methods_;
            }
            return rc;
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SyncCount() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    SyncCount(const SyncCount&) = delete;
    SyncCount& operator=(const SyncCount&) = delete;
    static inline std::atomic<int> syncs = 0;

  private:
    static inline sqlite3_vfs* base_ = nullptr;
    static inline const sqlite3_io_methods* inner_ = nullptr;
    static inline sqlite3_io_methods methods_ = {};
    sqlite3_vfs vfs_ = {};
};

TEST_F(HistoryFaults, TheSyncsComeAfterTheDocument) {
    run(T0, {ata(), nvme({{"SERIAL", "SER-2"}})});
    last_.reset();
    ASSERT_TRUE(fs::exists(store_ + "-wal")) << "the log stays from run to run";
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const SyncCount counting;
        SyncCount::syncs = 0;
        const Json doc = run(T0 + i * HOUR, {ata(), nvme({{"SERIAL", "SER-2"}})});
        EXPECT_EQ(doc["disks"][0]["changes"]["samples"], i + 1);
        EXPECT_EQ(SyncCount::syncs, 0) << "before the document";
        last_.reset();
        EXPECT_GT(SyncCount::syncs, 0) << "after it";
        EXPECT_LE(fs::file_size(store_ + "-wal"), 1u << 20);
    }
}

} // namespace

namespace {

// One run with a clock far ahead costs one run's sample, no more: the thinning does not take
// the store's samples for old on its word, and once the clock is right again its sample
// neither keeps the runs from theirs nor counts, and the note says what became of it.
TEST_F(HistoryFaults, OneWrongClockCostsOneRunsSample) {
    const struct {
        const char* what;
        UnixTime ahead;
    } cases[] = {{"ten years", 10 * 365 * DAY}, {"one year", 365 * DAY}, {"two days", 2 * DAY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(folder_))
            if (e.path().filename().string().starts_with("history.sqlite")) fs::remove(e.path());
        // Ten days of a sample every two hours.
        UnixTime now = T0;
        for (; now < T0 + 10 * DAY; now += 2 * HOUR)
            run(now, {ata()});
        last_.reset();
        const long long before = samples();
        ASSERT_EQ(before, 120);
        run(now + c.ahead, {ata()});
        last_.reset();
        EXPECT_EQ(samples(), before + 1) << "none taken for old";
        Json right = run(now + HOUR, {ata()});
        last_.reset();
        EXPECT_EQ(right["history"]["note"],
                  "the clock was ahead in an earlier run: 1 sample stamped from " +
                      isoTime(now + c.ahead) + " on dropped");
        EXPECT_EQ(right["disks"][0]["changes"]["samples"], before + 1);
        EXPECT_EQ(samples(), before + 1);
        for (const UnixTime later : {2 * HOUR, DAY, 100 * DAY}) {
            Json next = run(now + later, {ata()});
            last_.reset();
            EXPECT_FALSE(next["history"].contains("note")) << next["history"];
            EXPECT_EQ(next["disks"][0]["changes"]["samples"], samples());
        }
    }
}

} // namespace

namespace {

// The size bound takes what is not this program's first, never the samples of the disks
// present while a foreign blob stays.
TEST_F(HistoryFaults, TheSizeBoundKeepsThePresentDisksSamples) {
    for (UnixTime now = T0; now < T0 + 3 * DAY; now += 3 * HOUR)
        run(now, {ata(), nvme({{"SERIAL", "SER-2"}})});
    last_.reset();
    const long long before = samples();
    change("CREATE TABLE junk(b BLOB); INSERT INTO junk VALUES(zeroblob(10000000));");
    // A day and a run after the last: the thinning's clock has come to the day.
    for (const UnixTime now : {T0 + 4 * DAY, T0 + 4 * DAY + HOUR}) {
        const Json doc = run(now, {ata(), nvme({{"SERIAL", "SER-2"}})});
        last_.reset();
        EXPECT_FALSE(doc["history"].contains("note")) << doc["history"];
    }
    EXPECT_EQ(samples(), before + 4);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'junk'"), 0);
}

} // namespace

namespace {

// A store grown far past its bounds by disks long gone (over half a million samples) heals
// over some runs in steps, each run's document with its own disk's history and sample; then
// it is within its size, the disks seen longest ago gone whole.
TEST_F(HistoryFaults, AStoreOfManySamplesHealsOverSomeRuns) {
    run(T0, {ata()});
    last_.reset();
    constexpr long long GONE = 100, FIRST = T0 / HOUR - 300 * 24, LAST = T0 / HOUR - 60 * 24;
    change("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(GONE) +
           ") INSERT INTO disk(identity, model, serial) SELECT 'gone ' || i, 'GONE', 'G' || i "
           "FROM n;"
           "WITH RECURSIVE h(x) AS (SELECT " +
           std::to_string(FIRST) + " UNION ALL SELECT x + 1 FROM h WHERE x < " +
           std::to_string(LAST) +
           ") INSERT INTO sample(disk, hour, time, verdict, temperature) SELECT d.id, h.x, "
           "h.x * 3600, 'good', 30 FROM disk AS d, h WHERE d.model = 'GONE' ORDER BY d.id, h.x;");
    const long long gone = GONE * (LAST - FIRST + 1);
    ASSERT_EQ(samples(), gone + 1);
    // The day after: an hourly run at a time until the thinning has come through.
    int runs = 0;
    for (UnixTime now = T0 + DAY; runs < 400; now += HOUR) {
        const Json doc = run(now, {ata()});
        last_.reset();
        ++runs;
        ASSERT_FALSE(doc["history"].contains("note")) << doc["history"];
        ASSERT_EQ(doc["disks"][0]["changes"]["samples"], runs + 1) << "run " << runs;
        if (count("SELECT count(*) FROM kept WHERE key = 'thinned' AND value >= " +
                  std::to_string(T0 + DAY)) == 1)
            break;
    }
    std::printf("healed in %d runs\n", runs);
    EXPECT_LT(runs, 400) << "the thinning never came through";
    // Within its bound, by dropping whole disks of those seen longest ago.
    EXPECT_LE(count("SELECT (SELECT page_count FROM pragma_page_count) - (SELECT freelist_count "
                    "FROM pragma_freelist_count)") *
                  count("SELECT page_size FROM pragma_page_size"),
              static_cast<long long>(kyr::HISTORY_SIZE_LIMIT));
    EXPECT_LT(count("SELECT count(*) FROM sample"), gone / 2);
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT disk FROM sample GROUP BY disk HAVING "
                    "count(*) NOT IN (" +
                    std::to_string(LAST - FIRST + 1) + ", " + std::to_string(runs + 1) + "))"),
              0)
        << "a gone disk goes whole or stays whole";
    EXPECT_EQ(integrity(), "ok");
}

} // namespace

namespace {

// Another database's log put beside the store is never folded into it: the store keeps its
// samples, the log is moved aside, and the note says so.
TEST_F(HistoryFaults, AnotherDatabasesLogNeverLandsInTheStore) {
    for (int i = 0; i < 5; ++i)
        run(T0 + i * HOUR, {ata()});
    last_.reset();
    const long long before = samples();
    sqlite3* other = nullptr;
    const std::string songs = folder_ + "/songs.sqlite";
    ASSERT_EQ(sqlite3_open(songs.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode=WAL; PRAGMA application_id = 7; CREATE TABLE "
                           "songs(title TEXT); INSERT INTO songs VALUES('one'), ('two');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    fs::copy_file(songs + "-wal", store_ + "-wal", fs::copy_options::overwrite_existing);
    sqlite3_close(other);
    fs::remove(store_ + "-shm");
    Json doc = run(T0 + 5 * HOUR, {ata()});
    last_.reset();
    EXPECT_EQ(doc["history"]["note"], "a log of another database was beside the store: moved "
                                      "aside to history.sqlite-wal.foreign-20261102T150000");
    EXPECT_EQ(doc["disks"][0]["changes"]["samples"], before + 1);
    EXPECT_EQ(samples(), before + 1);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'songs'"), 0);
    EXPECT_FALSE(run(T0 + 6 * HOUR, {ata()})["history"].contains("note"));
}

// A run killed as it wrote its log leaves a frame's header with the page's place holding older
// bytes: SQLite reads no such frame (its checksum fails), and it is never taken for another
// database's page.
TEST_F(HistoryFaults, AFrameTornByAKillIsNotAnotherDatabasesLog) {
    for (int i = 0; i < 5; ++i)
        run(T0 + i * HOUR, {ata()});
    last_.reset();
    const long long before = samples();
    // A run's commit in the log, as a run killed before its close leaves it: a process that
    // writes page 1 once more and ends without closing the store.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_open(store_.c_str(), &db) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK ||
            sqlite3_step(s) != SQLITE_ROW)
            _exit(1);
        const std::string same =
            "PRAGMA user_version = " + std::to_string(sqlite3_column_int(s, 0));
        sqlite3_finalize(s);
        _exit(sqlite3_exec(db, same.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string log;
    {
        std::ifstream in(store_ + "-wal", std::ios::binary);
        log.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(log.size(), 32u) << "the store keeps its log from run to run";
    const auto be32 = [&](size_t at) {
        return std::uint32_t(static_cast<unsigned char>(log[at])) << 24 |
               std::uint32_t(static_cast<unsigned char>(log[at + 1])) << 16 |
               std::uint32_t(static_cast<unsigned char>(log[at + 2])) << 8 |
               std::uint32_t(static_cast<unsigned char>(log[at + 3]));
    };
    const std::uint32_t pageSize = be32(8);
    ASSERT_GE(pageSize, 512u);
    // Page 1 in the log's own salts, a checksum that does not hold, and bytes of another page.
    std::string frame(24, '\0');
    frame[3] = 1;
    frame.replace(8, 8, log.substr(16, 8));
    frame.replace(16, 8, "\x12\x34\x56\x78\x9a\xbc\xde\xf0");
    frame += std::string(pageSize, '\xAB');
    {
        std::ofstream out(store_ + "-wal", std::ios::binary | std::ios::app);
        out << frame;
    }
    const Json doc = run(T0 + 5 * HOUR, {ata()});
    last_.reset();
    EXPECT_FALSE(doc["history"].contains("note")) << doc["history"];
    EXPECT_EQ(samples(), before + 1);
}

} // namespace

namespace {

// A disk replaced by one of the same model and serial (its power-on hours gone far back)
// starts a new life in its history: its rates and table from the new life, the note naming
// it, the earlier samples kept apart.
TEST_F(HistoryFaults, PowerOnHoursGoneFarBackStartANewLife) {
    for (int i = 0; i < 4; ++i)
        run(T0 + i * HOUR, {nvme({{"HOURS", std::to_string(20000 + i)}, {"USED", "40"}})});
    const Json replaced = run(T0 + 4 * HOUR, {nvme({{"HOURS", "10"}, {"USED", "0"}})});
    last_.reset();
    EXPECT_EQ(replaced["history"].value("note", ""),
              replaced["disks"][0].value("model", "") +
                  " SER-1 began a new life (its power-on hours went from 20003 to 10): its "
                  "history starts anew, the earlier samples kept apart");
    EXPECT_FALSE(replaced["disks"][0].contains("changes")) << replaced["disks"][0]["changes"];
    const Json next = run(T0 + 5 * HOUR, {nvme({{"HOURS", "11"}, {"USED", "1"}})});
    last_.reset();
    EXPECT_FALSE(next["history"].contains("note")) << next["history"];
    EXPECT_EQ(next["disks"][0]["changes"]["samples"], 2);
    EXPECT_EQ(next["disks"][0]["changes"]["sinceFirst"]["percentageUsed"], 1);
    EXPECT_EQ(samples(), 6) << "the earlier life's samples kept";
}

} // namespace

namespace {

// The store's own log and shared memory file of three runs ago, put back beside it (a backup
// restored over the folder, taken while a run held the store): SQLite itself would fold the old
// pages over the newer ones (the samples of the three runs since gone). It is passed over by a
// reader, moved aside by a run, and the note says so.
TEST_F(HistoryFaults, AnOlderLogOfTheStoresOwnNeverLandsInIt) {
    for (int i = 0; i < 3; ++i)
        run(T0 + i * HOUR, {ata()});
    // Copied while the third run still holds the store: its commit is in the log.
    const std::string old = folder_ + "/old";
    for (const char* beside : {"-wal", "-shm"})
        fs::copy_file(store_ + beside, old + beside);
    last_.reset();
    for (int i = 3; i < 6; ++i)
        run(T0 + i * HOUR, {ata()});
    last_.reset();
    const long long before = samples();
    ASSERT_EQ(before, 6);
    for (const char* beside : {"-wal", "-shm"})
        fs::copy_file(old + beside, store_ + beside, fs::copy_options::overwrite_existing);
    EXPECT_EQ(printed(T0 + 6 * HOUR).size(), static_cast<size_t>(before + 1)) << readNote_;
    const Json doc = run(T0 + 6 * HOUR, {ata()});
    last_.reset();
    EXPECT_EQ(doc["history"].value("note", ""),
              "an older log of the store's own was beside it: moved aside to "
              "history.sqlite-wal.stale-20261102T160000");
    EXPECT_EQ(doc["disks"][0]["changes"]["samples"], before + 1);
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(samples(), before + 1);
    EXPECT_FALSE(run(T0 + 7 * HOUR, {ata()})["history"].contains("note"));
}

} // namespace
