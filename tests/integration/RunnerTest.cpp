// The real runner with the fake core program.
#include "PluginFolder.h"

#include "runner/PipeRunner.h"
#include "runner/PipeRunner_win.h"
#include "support/WideText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace talvix;
using talvix::test::PluginFolder;

namespace {

struct RunResult {
    std::string output;
    ULONGLONG ms;
};

RunResult run(const PluginFolder& folder, int32_t timelimit, int32_t waittimer) {
    RunResult r;
    const ULONGLONG start = GetTickCount64();
    runner::RunCommand(support::narrow(folder.corePath()), r.output, timelimit, waittimer);
    r.ms = GetTickCount64() - start;
    return r;
}

std::string startLog(const PluginFolder& folder) {
    std::ifstream in(std::filesystem::path(folder.dir() + L"core\\starts.log"));
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

TEST(Runner, PipeNameFromTheProcessId) {
    EXPECT_EQ(runner::shortPipeName(255), L"kyr_FF");
    EXPECT_EQ(runner::shortPipeName(3054), L"kyr_BEE");
    EXPECT_EQ(runner::fullPipeName(255), L"\\\\.\\pipe\\kyr_FF");
    EXPECT_TRUE(runner::UseTickCount64());

    PluginFolder folder;
    folder.installFakeCore("connect\nwrite ok\n");
    EXPECT_EQ(run(folder, 10000, 50).output, "ok");
    EXPECT_EQ(startLog(folder),
              "PIPE " + support::narrow(runner::shortPipeName(GetCurrentProcessId())))
        << "the program gets the pipe parameter and nothing else";
}

TEST(Runner, CollectsEverythingTheProgramWrote) {
    struct Case {
        const char* name;
        const char* behaviour;
        std::string expected;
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
        {"connects and writes nothing", "connect\n", ""},
        {"exits without connecting", "exit 1\n", ""},
        {"writes, then exits with an error code", "connect\nwrite x\nexit 9\n", "x"},
    };
    for (const Case& c : cases) {
        PluginFolder folder;
        folder.installFakeCore(c.behaviour);
        const RunResult r = run(folder, 10000, 50);
        EXPECT_EQ(r.output, c.expected) << c.name;
        EXPECT_LT(r.ms, 5000u) << c.name << ": ended long before the limit";
        EXPECT_EQ(folder.coreStarts(), 1) << c.name;
    }
}

TEST(Runner, LargeDocumentInManyMessages) {
    PluginFolder folder;
    std::string doc = "[";
    while (doc.size() < (1u << 20))
        doc += "\"0123456789abcdef0123456789abcdef\",";
    doc.back() = ']';
    folder.writeFile(L"core\\doc.json", doc);
    folder.installFakeCore("connect\nwritefile doc.json 65536\n");
    EXPECT_EQ(run(folder, 20000, 50).output, doc);
}

TEST(Runner, MissingProgramGivesNothingWithoutWaitingForTheLimit) {
    PluginFolder folder; // no core installed
    const RunResult r = run(folder, 20000, 50);
    EXPECT_EQ(r.output, "");
    EXPECT_LT(r.ms, 10000u);
}

TEST(Runner, NegativeLimitGivesNothing) {
    PluginFolder folder;
    folder.installFakeCore("connect\nwrite {}\n");
    EXPECT_EQ(run(folder, -1, 300).output, "") << "even from a program that ends at once";
    folder.setBehaviour("connect\nwrite {}\nsleep 5000\n");
    const RunResult r = run(folder, -1, 300);
    EXPECT_EQ(r.output, "");
    EXPECT_GE(r.ms, 250u) << "one waittimer interval";
    EXPECT_LT(r.ms, 1500u) << "and no more";
}

TEST(Runner, TimeLimitEndsASlowRunAndTheNextRunWorksAtOnce) {
    struct Case {
        const char* name;
        const char* behaviour;
    };
    for (const Case c : {Case{"slow after connecting", "connect\nwrite {\nsleep 8000\nwrite }\n"},
                         Case{"never connects", "sleep 8000\n"}}) {
        PluginFolder folder;
        folder.installFakeCore(c.behaviour);
        const RunResult slow = run(folder, 1000, 200);
        EXPECT_EQ(slow.output, "") << c.name;
        EXPECT_GE(slow.ms, 1000u) << c.name;
        EXPECT_LE(slow.ms, 1000u + 2 * 200u + 300u) << c.name << ": limit plus two intervals";

        folder.setBehaviour("connect\nwrite next\n");
        const RunResult next = run(folder, 10000, 50);
        EXPECT_EQ(next.output, "next") << c.name;
        EXPECT_LT(next.ms, 3000u) << c.name;
    }
}

TEST(Runner, FloodPastTheCapGivesNothing) {
    PluginFolder folder;
    folder.installFakeCore("connect\nflood 0\n");
    const RunResult r = run(folder, 60000, 50);
    EXPECT_EQ(r.output, "");
    folder.setBehaviour("connect\nwrite after\n");
    EXPECT_EQ(run(folder, 10000, 50).output, "after");
}
