// The real runner with the fake core program, the same on every platform.
#include "RunnerTest.h"

#include "runner/RunnerHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <thread>

using namespace talvix;
using talvix::test::CoreFolder;

namespace talvix::test {

RunResult run(const CoreFolder& folder, int32_t timelimit, int32_t waittimer) {
    RunResult r;
    const auto start = std::chrono::steady_clock::now();
    runner::RunCommand(folder.corePath(), r.output, timelimit, waittimer);
    r.ms = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
    return r;
}

std::vector<unsigned long> corePids(const CoreFolder& folder) {
    std::vector<unsigned long> pids;
    std::istringstream lines(folder.readFile("pids.log"));
    for (unsigned long pid = 0; lines >> pid;)
        pids.push_back(pid);
    return pids;
}

} // namespace talvix::test

using talvix::test::corePids;
using talvix::test::processExists;
using talvix::test::run;
using talvix::test::RunResult;

namespace {

// Removes the hook whatever the test's outcome.
struct HookScope {
    explicit HookScope(runner::RunHook hook) { runner::setRunHook(std::move(hook)); }
    ~HookScope() { runner::setRunHook({}); }
};

// Waits up to ms for the process to be gone.
bool goneWithin(unsigned long pid, unsigned ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (processExists(pid)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What every race must leave behind: the next run works at once.
void expectNextRunWorks(const CoreFolder& folder, const char* name) {
    folder.setBehaviour("connect\nwrite next\n");
    const RunResult next = run(folder, 10000, 50);
    EXPECT_EQ(next.output, "next") << name;
    // Not held up by the run before: its program sleeps far longer than this.
    EXPECT_LT(next.ms, 10000u) << name;
}

// Runs a test gave up on may still be finishing when the last test ends: the program waits for
// them, as every program of ours that ends right after a run does.
class AbandonedRuns : public ::testing::Environment {
    void TearDown() override { runner::awaitWorkers(10000); }
};
const auto* const abandonedRuns = ::testing::AddGlobalTestEnvironment(new AbandonedRuns);

} // namespace

TEST(Runner, ChannelNameFromTheProcessId) {
    EXPECT_EQ(runner::shortChannelName(255), "kyr_FF");
    EXPECT_EQ(runner::shortChannelName(3054), "kyr_BEE");

    CoreFolder folder;
    folder.installFakeCore("connect\nwrite ok\n");
    EXPECT_EQ(run(folder, 10000, 50).output, "ok");
    EXPECT_EQ(folder.firstStart(), "PIPE " + runner::shortChannelName(test::currentProcessId()))
        << "the program gets the channel parameter and nothing else";
}

TEST(Runner, CollectsEverythingTheProgramWrote) {
    struct Case {
        const char* name;
        const char* behaviour;
        std::string expected;
        unsigned maxMs = 10000; // half the limit: it ends with the program, not at the limit
    };
    const Case cases[] = {
        {"messages joined in order",
         "connect\nwrite {\"a\":\nsleep 150\nwrite 1,\nwrite \"b\":2}\n", "{\"a\":1,\"b\":2}"},
        {"all written before the first read, then ended",
         "connect\nwrite one\nwrite two\nwrite three\n", "onetwothree"},
        {"a character split over two messages", "connect\nwritehex 7BE282\nwritehex AC7D\n",
         "{\xE2\x82\xAC}"},
        {"invalid UTF-8 is replaced", "connect\nwritehex 61FF62\n",
         "a\xEF\xBF\xBD"
         "b"},
        {"an unfinished character at the end is replaced", "connect\nwritehex 61E282\n",
         "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"connects and writes nothing", "connect\n", ""},
        {"exits without connecting", "exit 1\n", ""},
        {"writes, then exits with an error code", "connect\nwrite x\nexit 9\n", "x"},
        // Its exit is late (a query thread stuck in a slow driver): the closed channel ends
        // the reading.
        {"closes the channel, then ends late", "connect\nwrite {}\nclose\nsleep 8000\n", "{}",
         7000},
    };
    for (const Case& c : cases) {
        CoreFolder folder;
        folder.installFakeCore(c.behaviour);
        const RunResult r = run(folder, 20000, 50);
        EXPECT_EQ(r.output, c.expected) << c.name;
        EXPECT_LT(r.ms, c.maxMs) << c.name << ": ended long before the limit";
        EXPECT_EQ(folder.coreStarts(), 1) << c.name;
    }
}

TEST(Runner, LargeDocumentInManyMessages) {
    CoreFolder folder;
    std::string doc = "[";
    while (doc.size() < (1u << 20))
        doc += "\"0123456789abcdef0123456789abcdef\",";
    doc.back() = ']';
    folder.writeFile("doc.json", doc);
    folder.installFakeCore("connect\nwritefile doc.json 65536\n");
    EXPECT_EQ(run(folder, 20000, 50).output, doc);
}

TEST(Runner, MissingProgramGivesNothingWithoutWaitingForTheLimit) {
    CoreFolder folder; // no core installed
    const RunResult r = run(folder, 20000, 50);
    EXPECT_EQ(r.output, "");
    EXPECT_LT(r.ms, 10000u);
}

TEST(Runner, NegativeLimitGivesNothingAndStartsNothing) {
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite {}\n");
    EXPECT_EQ(run(folder, -1, 300).output, "") << "even from a program that ends at once";
    folder.setBehaviour("connect\nwrite {}\nsleep 30000\n");
    const RunResult r = run(folder, -1, 300);
    EXPECT_EQ(r.output, "");
    EXPECT_GE(r.ms, 250u) << "one waittimer interval";
    EXPECT_LT(r.ms, 10000u) << "and not the program's time";
    EXPECT_EQ(run(folder, -1, -1).output, "") << "an endless waittimer does not hang";
    EXPECT_EQ(folder.coreStarts(), 0) << "a run that is over before it begins starts nothing";
}

TEST(Runner, TimeLimitEndsASlowRunAndTheNextRunWorksAtOnce) {
    struct Case {
        const char* name;
        const char* behaviour;
    };
    const Case cases[] = {
        {"slow after connecting", "connect\nwrite {\nsleep 30000\nwrite }\n"},
        {"never connects", "sleep 30000\n"},
        // Cancel must be seen while messages keep coming, not only when the channel is empty.
        {"keeps writing small messages", "connect\nflood 0 16\n"},
    };
    for (const Case& c : cases) {
        CoreFolder folder;
        folder.installFakeCore(c.behaviour);
        const RunResult slow = run(folder, 1000, 200);
        EXPECT_EQ(slow.output, "") << c.name;
        EXPECT_GE(slow.ms, 1000u) << c.name;
        // About the limit plus two intervals; a loaded machine adds its own delay, but never
        // the program's 30 s.
        EXPECT_LT(slow.ms, 10000u) << c.name;
        expectNextRunWorks(folder, c.name);
    }
}

TEST(Runner, FloodsPastWhatMayBeHeldGiveNothing) {
    struct Case {
        const char* name;
        const char* behaviour;
    };
    const Case cases[] = {
        {"bytes past the cap", "connect\nflood 0\n"},
        // 22 MiB read, but 66 MiB once each invalid byte is replaced.
        {"invalid bytes that grow past the cap", "connect\nflood 22 65536 FF\n"},
    };
    for (const Case& c : cases) {
        CoreFolder folder;
        folder.installFakeCore(c.behaviour);
        EXPECT_EQ(run(folder, 60000, 50).output, "") << c.name;
        expectNextRunWorks(folder, c.name);
    }
}

// The run's end goes up with its text: how the program ended, or why the run did.
TEST(Runner, SaysHowTheRunEnded) {
    using runner::ProgramEnd;
    using runner::RunOutcome;
#ifdef _WIN32
    const ProgramEnd crashed = {ProgramEnd::crashed, 0xC0000005, "access violation"};
#else
    const ProgramEnd crashed = {ProgramEnd::signalled, 11, "SIGSEGV"};
#endif
    struct Case {
        const char* name;
        const char* behaviour; // nullptr: no program at all
        int32_t timelimit;
        RunOutcome::Kind kind;
        ProgramEnd end; // with finished
        bool connected;
        const char* output;
    };
    const Case cases[] = {
        {"answers", "connect\nwrite {}\n", 20000, RunOutcome::finished, {}, true, "{}"},
        {"ends with a code before it connects",
         "exit 3\n",
         20000,
         RunOutcome::finished,
         {ProgramEnd::exited, 3, {}},
         false,
         ""},
        {"ends with a code after it connects",
         "connect\nexit 3\n",
         20000,
         RunOutcome::finished,
         {ProgramEnd::exited, 3, {}},
         true,
         ""},
        {"ends cleanly without a word",
         "connect\nclose\nexit 0\n",
         20000,
         RunOutcome::finished,
         {ProgramEnd::exited, 0, {}},
         true,
         ""},
        {"crashes before it connects", "crash\n", 20000, RunOutcome::finished, crashed, false, ""},
        {"crashes after it connects", "connect\ncrash\n", 20000, RunOutcome::finished, crashed,
         true, ""},
        {"closes its channel without a word, then hangs",
         "connect\nclose\nsleep 30000\n",
         1000,
         RunOutcome::timedOut,
         {},
         true,
         ""},
        {"connects, then hangs",
         "connect\nsleep 30000\n",
         1000,
         RunOutcome::timedOut,
         {},
         true,
         ""},
        {"never connects", "sleep 30000\n", 1000, RunOutcome::timedOut, {}, false, ""},
        {"floods the channel", "connect\nflood 0\n", 60000, RunOutcome::flooded, {}, false, ""},
        {"is not there", nullptr, 20000, RunOutcome::notStarted, {}, false, ""},
    };
    for (const Case& c : cases) {
        CoreFolder folder;
        if (c.behaviour != nullptr) folder.installFakeCore(c.behaviour);
        EXPECT_EQ(run(folder, c.timelimit, 50).output, c.output) << c.name;
        const RunOutcome o = runner::lastRunOutcome();
        EXPECT_EQ(o.kind, c.kind) << c.name;
        if (c.kind == RunOutcome::notStarted) {
            EXPECT_NE(o.reason, "") << c.name << ": the system's reason";
        }
        if (c.kind == RunOutcome::timedOut) {
            EXPECT_EQ(o.connected, c.connected) << c.name;
        }
        if (c.kind != RunOutcome::finished || c.output[0] != '\0') continue;
        EXPECT_EQ(o.connected, c.connected) << c.name;
        EXPECT_EQ(o.end.kind, c.end.kind) << c.name;
        EXPECT_EQ(o.end.code, c.end.code) << c.name;
        EXPECT_EQ(o.end.words, c.end.words) << c.name;
    }
}

TEST(Runner, RefusesAClientThatIsNotTheProgramItStarted) {
    CoreFolder folder;
    folder.installFakeCore("foreign {\"forged\":1}\nsleep 300\n");
    const RunResult r = run(folder, 60000, 50);
    EXPECT_EQ(r.output, "");
    EXPECT_LT(r.ms, 15000u) << "refused at once, not at the limit";
    expectNextRunWorks(folder, "after a foreign client");
}

TEST(Runner, AStrangerIsDroppedAndTheRunWaitsForItsOwnProgram) {
    CoreFolder folder;
    // The stranger connects first and writes; the program we started delivers after it.
    folder.installFakeCore("foreign {\"forged\":1}\nconnect\nwrite {\"own\":1}\n");
    const RunResult r = run(folder, 10000, 50);
    EXPECT_EQ(r.output, "{\"own\":1}");
    EXPECT_LT(r.ms, 5000u);
}

// The first list's run times out before its program connects; the second list's run must still
// get its own program's document, whatever the first program does later.
TEST(Runner, ALateProgramNeverSpoilsTheNextRun) {
    CoreFolder folder;
    folder.installFakeCore("sleep 300\nconnect\nwrite {\"own\":1}\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run(folder, 20, 10).output, "");
        const RunResult next = run(folder, 5000, 50);
        EXPECT_EQ(next.output, "{\"own\":1}") << "round " << i;
    }
}

TEST(Runner, NoWaitEndsAfterTheDeadline) {
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite {\nsleep 60000\n");
    struct Case {
        int32_t timelimit, waittimer;
    };
    // Waittimers far beyond what a loaded machine adds: a wait that ran past the deadline
    // shows.
    for (const Case c : {Case{1000, 30000}, Case{1000, 15000}, Case{0, 30000}}) {
        const RunResult r = run(folder, c.timelimit, c.waittimer);
        EXPECT_EQ(r.output, "");
        EXPECT_GE(r.ms + 20, static_cast<unsigned>(c.timelimit)) << c.waittimer;
        EXPECT_LT(r.ms, static_cast<unsigned>(c.timelimit) + 10000u)
            << "limit " << c.timelimit << ", waittimer " << c.waittimer;
    }
    // A run that ends in time is taken at once, whatever the waittimer.
    folder.setBehaviour("connect\nwrite ok\n");
    const RunResult quick = run(folder, 60000, 30000);
    EXPECT_EQ(quick.output, "ok");
    EXPECT_LT(quick.ms, 15000u);
}

TEST(Runner, WaitingDoesNotBurnTheProcessor) {
    CoreFolder folder;
    folder.installFakeCore("connect\nsleep 1500\nwrite ok\n");
    // waittimer 0: what a list without the member gives.
    const double before = test::cpuMs();
    const RunResult r = run(folder, 10000, 0);
    const double used = test::cpuMs() - before;
    EXPECT_EQ(r.output, "ok");
    EXPECT_GE(r.ms, 1400u);
    EXPECT_LT(used, 300.0) << "ms of processor time while waiting " << r.ms << " ms";
}

TEST(Runner, AProgramOutlivesItsRunByNoMoreThanItsLimit) {
    struct Case {
        const char* name;
        const char* behaviour;
        int32_t timelimit;
        const char* expected;
        unsigned maxMs; // the run
    };
    const Case cases[] = {
        {"hangs after connecting", "connect\nsleep 60000\n", 500, "", 10000},
        {"never connects", "sleep 60000\n", 500, "", 10000},
        // Its output is taken at once; then it may live on until the limit.
        {"closes the channel, then hangs", "connect\nwrite {}\nclose\nsleep 60000\n", 8000, "{}",
         7000},
    };
    for (const Case& c : cases) {
        CoreFolder folder;
        folder.installFakeCore(c.behaviour);
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = run(folder, c.timelimit, 50);
        EXPECT_EQ(r.output, c.expected) << c.name;
        EXPECT_LT(r.ms, c.maxMs) << c.name;
        const std::vector<unsigned long> pids = corePids(folder);
        ASSERT_EQ(pids.size(), 1u) << c.name;
        const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
        const unsigned untilLimit =
            sinceStart < c.timelimit ? static_cast<unsigned>(c.timelimit - sinceStart) : 0u;
        EXPECT_TRUE(goneWithin(pids[0], untilLimit + 10000))
            << c.name << ": still there long after its limit";
    }
}

// The races of a run, each forced through the worker's hooks.
TEST(RunnerRaces, TimeOutWhileTheConnectionCompletes) {
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite late\nsleep 3000\n");
    {
        // The worker reaches its wait only once the caller has given up and the program has
        // connected: both have happened when it looks.
        HookScope hook([](runner::RunPoint point, const runner::RunProbe& probe) {
            if (point == runner::RunPoint::awaitingConnection) {
                probe.waitForCancel(10000);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            return true;
        });
        EXPECT_EQ(run(folder, 200, 20).output, "");
    } // the worker keeps the hook it began with; the next run has none and waits for it
    expectNextRunWorks(folder, "after a time-out that raced the connection");
}

TEST(RunnerRaces, CancelledBeforeTheProgramStarts) {
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite {}\n");
    {
        HookScope hook([](runner::RunPoint point, const runner::RunProbe& probe) {
            if (point == runner::RunPoint::beforeStart) probe.waitForCancel(10000);
            return true;
        });
        EXPECT_EQ(run(folder, 100, 20).output, "");
    }
    expectNextRunWorks(folder, "after a run cancelled before its start");
    EXPECT_EQ(folder.coreStarts(), 1) << "only the next run started the program";
}

TEST(RunnerRaces, CancelIsSeenWhileDataKeepsFlowing) {
    CoreFolder folder;
    folder.installFakeCore("connect\nflood 0 16\n");
    std::atomic<int> readsAfterCancel{0};
    {
        // The first read waits until the caller has given up; by then the next message is
        // queued, so the read after it completes at once and never waits on the cancel signal.
        HookScope hook([&readsAfterCancel, first = true](runner::RunPoint point,
                                                         const runner::RunProbe& probe) mutable {
            if (point != runner::RunPoint::reading) return true;
            if (first) {
                first = false;
                probe.waitForCancel(10000);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            } else if (probe.waitForCancel(0)) {
                ++readsAfterCancel;
            }
            return true;
        });
        EXPECT_EQ(run(folder, 200, 20).output, "");
    }
    expectNextRunWorks(folder, "after a cancelled flood"); // which waits for the worker's end
    EXPECT_EQ(readsAfterCancel.load(), 0) << "a cancelled run reads on";
}

TEST(RunnerRaces, AReadThatKeepsFailingEndsTheRun) {
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite x\nsleep 8000\n");
    {
        HookScope hook([](runner::RunPoint point, const runner::RunProbe&) {
            return point != runner::RunPoint::reading;
        });
        const RunResult r = run(folder, 20000, 50);
        EXPECT_EQ(r.output, "");
        EXPECT_LT(r.ms, 7500u) << "ends at once instead of trying again until the limit";
    }
    expectNextRunWorks(folder, "after failing reads");
}

TEST(RunnerRaces, AProgramThatEndsWaitsForTheWorkerOfARunItGaveUp) {
    ASSERT_TRUE(runner::awaitWorkers(20000)) << "the workers of earlier tests' runs";
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite late\nsleep 3000\n");
    // Shared: a wait that ends too early must not leave the worker writing into this frame.
    const auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        // The worker goes on well after the caller has given up, as on a loaded machine.
        HookScope hook([finished](runner::RunPoint point, const runner::RunProbe& probe) {
            if (point == runner::RunPoint::awaitingConnection) {
                probe.waitForCancel(10000);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                *finished = true;
            }
            return true;
        });
        EXPECT_EQ(run(folder, 100, 10).output, "");
    }
    EXPECT_TRUE(runner::awaitWorkers(20000));
    EXPECT_TRUE(*finished) << "the wait ended while the worker was still at work";
    expectNextRunWorks(folder, "after waiting for the worker");
}

TEST(RunnerRaces, ARunGivenUpWhileItWaitsForTheChannelDoesNotPassItOn) {
    ASSERT_TRUE(runner::awaitWorkers(20000)) << "the workers of earlier tests' runs";
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite next\n");
    std::atomic<int> startsWhileHeld{-1};
    {
        // The first run holds the channel well after its caller has given up on it.
        HookScope hook([&](runner::RunPoint point, const runner::RunProbe& probe) {
            if (point != runner::RunPoint::beforeStart) return true;
            probe.waitForCancel(10000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            startsWhileHeld = folder.coreStarts();
            return false;
        });
        EXPECT_EQ(run(folder, 100, 10).output, "");
    }
    // The second gives up while it still waits for the first to release the channel.
    EXPECT_EQ(run(folder, 100, 10).output, "");
    // The third must wait for the first, not only for the second.
    const RunResult third = run(folder, 10000, 50);
    EXPECT_EQ(third.output, "next");
    ASSERT_TRUE(runner::awaitWorkers(20000));
    EXPECT_EQ(startsWhileHeld.load(), 0) << "a program was started while the channel was held";
    expectNextRunWorks(folder, "after a chain of runs given up");
}
