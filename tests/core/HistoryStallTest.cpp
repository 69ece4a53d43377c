// The disk history's store on a file system that does not answer: an ext4 image of the test's
// own, frozen (whatever would write to it then waits until it is thawed), before the store is
// opened or after. The store costs the history alone: the document comes, saying why, the core
// lets go of the store without waiting for it, and the store is as it was once the file system
// answers again.
#include "HistoryRuns.h"

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

using namespace kyr::test;

namespace {

constexpr const char* STALL_NOTE =
    "the store did not answer within 1.5 s: this run has no history, and the store is left as "
    "it is";

// An ext4 image mounted while it lives; none where this machine cannot make or mount one (`why`
// then says so).
class Ext4Image {
  public:
    explicit Ext4Image(const std::string& folder) : at_(folder + "/frozen") {
        const std::string image = folder + "/ext4.img";
        fs::create_directories(at_);
        std::ofstream(image).close();
        fs::resize_file(image, 8u << 20);
        if (std::system(("mkfs.ext4 -q -F " + image + " >/dev/null 2>&1").c_str()) != 0 ||
            std::system(("mount -o loop " + image + " " + at_ + " >/dev/null 2>&1").c_str()) != 0)
            why_ = "cannot make and mount an ext4 image here";
    }
    ~Ext4Image() {
        if (!why_.empty()) return;
        thaw();
        umount2(at_.c_str(), MNT_DETACH);
    }
    Ext4Image(const Ext4Image&) = delete;
    Ext4Image& operator=(const Ext4Image&) = delete;

    const std::string& why() const { return why_; }
    const std::string& at() const { return at_; }
    bool freeze() { return frozen_ = std::system(("fsfreeze -f " + at_).c_str()) == 0; }
    void thaw() {
        std::lock_guard lock(mutex_);
        if (frozen_) std::system(("fsfreeze -u " + at_).c_str());
        frozen_ = false;
    }

    // Runs `work` with the file system frozen, and says whether it was done before the file
    // system was thawed: a run that waits for the file system is answered by a thaw a minute
    // later, for the test to fail rather than hang. False too where it cannot be frozen.
    template <typename Work> bool doneWhileFrozen(const Work& work) {
        if (!freeze()) return false;
        bool done = false, thawed = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex_);
            if (!ended_.wait_for(lock, std::chrono::minutes(1), [&] { return done; })) {
                thawed = true;
                lock.unlock();
                thaw();
            }
        });
        work();
        {
            std::lock_guard lock(mutex_);
            done = true;
        }
        ended_.notify_all();
        guard.join();
        thaw();
        return !thawed;
    }

  private:
    std::string at_, why_;
    bool frozen_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
};

class HistoryStalls : public History {
  protected:
    long long samples() { return count("SELECT count(*) FROM sample"); }
    // A store on the image with two hours of samples, closed.
    void storeWithSamplesOn(const Ext4Image& image) {
        store_ = image.at() + "/talvix/history.sqlite";
        fs::create_directories(image.at() + "/talvix");
        run(T0, {ata()});
        run(T0 + HOUR, {ata()});
        last_.reset();
    }
    // Until no file of the store is open in this process any more: the store's own thread,
    // answered at last, has let go of it.
    void awaitLetGo() {
        for (int i = 0; i < 600 && openHere(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(openHere()) << "the store is still open, a minute after the thaw";
    }

  private:
    bool openHere() const {
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            if (fs::read_symlink(fd.path(), ignored).string().starts_with(store_)) return true;
        }
        return false;
    }
};

// Frozen before the store is opened.
TEST_F(HistoryStalls, AStoreThatDoesNotAnswerCostsTheHistoryAlone) {
    Ext4Image image(folder_);
    if (!image.why().empty()) GTEST_SKIP() << image.why();
    store_ = image.at() + "/talvix/history.sqlite";
    const auto userRun = [&](UnixTime now) {
        const char* saved = std::getenv("XDG_STATE_HOME");
        const std::string old = saved ? saved : "";
        setenv("XDG_STATE_HOME", image.at().c_str(), 1);
        ReportQueries queries = queriesFor({ata()});
        queries.history = userHistory(now, HistoryMode::Record);
        saved ? setenv("XDG_STATE_HOME", old.c_str(), 1) : unsetenv("XDG_STATE_HOME");
        return assemble(std::move(queries));
    };
    userRun(T0);
    userRun(T0 + HOUR);
    ASSERT_EQ(samples(), 2);
    const bool frozen = image.freeze();
    Json doc;
    if (frozen) {
        doc = userRun(T0 + 2 * HOUR);
        image.thaw();
    }
    // The store's own thread ends once it is answered; then the file system can go.
    for (int i = 0; i < 100 && samples() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long long after = samples();
    if (!frozen) GTEST_SKIP() << "cannot freeze the image's file system";
    EXPECT_EQ(doc["history"]["note"], STALL_NOTE);
    EXPECT_EQ(doc["disks"][0]["verdict"], "good");
    EXPECT_FALSE(doc["disks"][0].contains("changes"));
    EXPECT_EQ(after, 2);
}

// Frozen after the store opened well, before the run's write or as a disk's samples are read
// (another core wrote since the store was opened: the next read takes a new mark in the
// store's shared memory file): the document comes with the note, the core lets go of the store
// without waiting for it, and the store keeps what it had.
TEST_F(HistoryStalls, AStoreThatStopsAnsweringAfterItsOpenCostsTheHistoryAlone) {
    const struct {
        const char* what;
        // Disks of another core's run between the open and the freeze, none for no such run.
        std::vector<Disk> between;
    } cases[] = {
        {"the hour's write", {}},
        {"a read of a disk's samples", {ata(), ata({{"SERIAL", "SER-2"}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ext4Image image(folder_ + "/" + std::to_string(&c - cases));
        if (!image.why().empty()) GTEST_SKIP() << image.why();
        storeWithSamplesOn(image);
        auto store = openHistory(store_, T0 + 3 * HOUR, HistoryMode::Record);
        store->prepare();
        if (!c.between.empty()) {
            run(T0 + 2 * HOUR, c.between);
            last_.reset();
        }
        const long long before = samples();
        ASSERT_GT(before, 0);
        // A commit no connection has read since: the store's next read takes a new mark in
        // its shared memory file, which waits while the file system is frozen.
        if (!c.between.empty())
            change("INSERT OR REPLACE INTO kept(key, value) VALUES('another program', 1)");
        ReportQueries queries = queriesFor({ata(), ata({{"SERIAL", "SER-2"}})});
        queries.history = store;
        Json doc;
        const bool inTime = image.doneWhileFrozen([&] {
            doc = assemble(std::move(queries));
            // What the core does last: it lets go of the store.
            store.reset();
        });
        if (!inTime && doc.is_null()) GTEST_SKIP() << "cannot freeze the image's file system";
        EXPECT_TRUE(inTime) << "the run waited for the file system";
        EXPECT_EQ(doc["history"].value("note", ""), STALL_NOTE) << doc["history"];
        EXPECT_TRUE(std::any_of(doc["incomplete"].begin(), doc["incomplete"].end(),
                                [](const Json& e) { return e.value("reason", "") == STALL_NOTE; }))
            << doc["incomplete"];
        for (const auto& disk : doc["disks"])
            EXPECT_EQ(disk["verdict"], "good");
        awaitLetGo();
        EXPECT_EQ(integrity(), "ok");
        // Nothing of the run but its own samples, where its write was within its commit when
        // the file system stopped (a commit is not taken back once it is in the log's file).
        EXPECT_GE(samples(), before);
        EXPECT_LE(samples(), before + 2);
        // Once the file system answers, the runs go on from there.
        const Json next = run(T0 + 4 * HOUR, {ata()});
        last_.reset();
        EXPECT_FALSE(next["history"].contains("note")) << next["history"];
        EXPECT_EQ(next["disks"][0]["changes"]["samples"],
                  count("SELECT count(*) FROM sample WHERE disk = (SELECT id FROM disk WHERE "
                        "serial = 'SER-1')"));
        store_ = folder_ + "/history.sqlite";
    }
}

// `kyr --print history` where the file system stops answering after the store opened well (a
// read that takes a new mark, as above): it ends, saying why, and lets go of the store without
// waiting for it.
TEST_F(HistoryStalls, PrintingTheHistoryEndsWhereTheStoreStopsAnswering) {
    Ext4Image image(folder_);
    if (!image.why().empty()) GTEST_SKIP() << image.why();
    storeWithSamplesOn(image);
    // As the core prints it: the document read with the store, then each disk's samples.
    auto reader = openHistory(store_, T0 + 2 * HOUR, HistoryMode::Read);
    ReportQueries queries = queriesFor({ata()});
    queries.history = reader;
    const Json doc = assemble(std::move(queries));
    ASSERT_TRUE(doc["disks"][0].contains("changes"));
    change("INSERT OR REPLACE INTO kept(key, value) VALUES('another program', 1)");
    Json printed;
    const bool inTime = image.doneWhileFrozen([&] {
        printed = historyDocument(doc, *reader);
        reader.reset();
    });
    if (!inTime && printed.is_null()) GTEST_SKIP() << "cannot freeze the image's file system";
    EXPECT_TRUE(inTime) << "the history waited for the file system";
    EXPECT_EQ(printed["store"].value("note", ""), STALL_NOTE) << printed["store"];
    EXPECT_EQ(printed["history"], Json::array());
    awaitLetGo();
    EXPECT_EQ(samples(), 2);
}

} // namespace
