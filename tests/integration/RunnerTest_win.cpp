// The runner's Windows part: the pipe's name and the check of its client.
#include "RunnerTest.h"

#include "runner/PipeRunner_win.h"

#include <gtest/gtest.h>

using namespace talvix;
using talvix::test::CoreFolder;

TEST(RunnerWindows, PipeNameFromTheProcessId) {
    EXPECT_EQ(runner::shortPipeName(255), L"kyr_FF");
    EXPECT_EQ(runner::fullPipeName(255), L"\\\\.\\pipe\\kyr_FF");
    EXPECT_EQ(runner::fullPipeName(3054), L"\\\\.\\pipe\\kyr_BEE");
    EXPECT_TRUE(runner::UseTickCount64());
}

TEST(RunnerWindows, TheClientCheckFailsClosed) {
    struct Case {
        const char* name;
        runner::PeerCheck check;
        const char* behaviour;
        const char* expected;
    };
    const Case cases[] = {
        {"the system cannot name the client", runner::PeerCheck::failingQuery,
         "connect\nwrite ok\n", ""},
        {"the shell gave no handle of the program", runner::PeerCheck::noProcessHandle,
         "connect\nwrite ok\n", ""},
        {"before Vista: the client runs as this user, here", runner::PeerCheck::byToken,
         "connect\nwrite ok\n", "ok"},
    };
    for (const Case& c : cases) {
        CoreFolder folder;
        folder.installFakeCore(c.behaviour);
        runner::setPeerCheckForTests(c.check);
        const test::RunResult r = test::run(folder, 10000, 50);
        runner::setPeerCheckForTests(runner::PeerCheck::system);
        EXPECT_EQ(r.output, c.expected) << c.name;
    }
}
