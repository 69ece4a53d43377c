// The disk history's store through runs killed at random points: a run of the core in a child
// process, killed at a random moment of it, hour after hour over more than 30 days (so that the
// days' first runs, which close the day and thin the store, are killed too). After each kill the
// store passes its integrity check, keeps every sample it had of the last 30 days, and the next
// run's document comes with the store's own count. TALVIX_CRASH_SECONDS bounds the time it
// takes (30 s unless set); TALVIX_CRASH_KILLS the number of kills (1000 unless set).
#include "HistoryRuns.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

using namespace kyr::test;

namespace {

long long setting(const char* name, long long otherwise) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoll(v) : otherwise;
}

class HistoryCrash : public History {
  protected:
    // A number the store gives, read without changing it (a connection that may write would
    // fold the log in as it closes); -1 where it cannot be read.
    long long number(const char* sql, long long bound = 0) {
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        long long n = -1;
        if (sqlite3_open_v2(store_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(s, 1, bound);
            if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }
    // The store's samples of the 30 days before `now`.
    long long recent(UnixTime now) {
        return number("SELECT count(*) FROM sample WHERE time >= ?1", now - 29 * DAY);
    }
    const std::vector<Disk> disks_ = {ata(), ata({{"SERIAL", "SER-2"}}),
                                      nvme({{"SERIAL", "SER-3"}})};
};

TEST_F(HistoryCrash, ARunKilledAnywhereCostsOnlyItsOwnSample) {
    const auto box = std::chrono::seconds(setting("TALVIX_CRASH_SECONDS", 30));
    const long long kills = setting("TALVIX_CRASH_KILLS", 1000);
    const auto until = std::chrono::steady_clock::now() + box;
    std::mt19937 random(12345);
    // How long a whole run takes here, for the kills to fall anywhere in one.
    run(T0, disks_);
    last_.reset();
    auto begun = std::chrono::steady_clock::now();
    run(T0 + HOUR, disks_);
    last_.reset();
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - begun)
                             .count() +
                         1000;
    UnixTime now = T0 + 2 * HOUR;
    long long killed = 0, finished = 0;
    while (killed < kills && std::chrono::steady_clock::now() < until) {
        SCOPED_TRACE(isoTime(now));
        const long long before = recent(now);
        ReportQueries queries = queriesFor(disks_);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            queries.history = openHistory(store_, now, HistoryMode::Record);
            assemble(std::move(queries));
            queries = {};
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, runTime)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status))
            ++killed;
        else
            ++finished;
        ASSERT_EQ(integrity(), "ok");
        ASSERT_GE(recent(now), before) << "a sample of the last 30 days lost";
        // The next run, within the hour or the next: its document, with the store's count (and
        // its own sample, where it takes one).
        now += (killed % 3 == 0) ? 60 : HOUR;
        const long long stored = number("SELECT count(*) FROM sample WHERE disk = (SELECT id "
                                        "FROM disk WHERE serial = 'SER-1')");
        const Json doc = run(now, disks_);
        last_.reset();
        ASSERT_FALSE(doc["history"].contains("note")) << doc["history"];
        const auto counted = doc["disks"][0]["changes"]["samples"].get<long long>();
        ASSERT_TRUE(counted == stored || counted == stored + 1) << counted << " of " << stored;
        now += HOUR;
    }
    std::printf("%lld runs killed, %lld ended before their kill, over %s to %s\n", killed, finished,
                isoTime(T0).c_str(), isoTime(now).c_str());
    EXPECT_GT(killed, 0);
}

} // namespace
