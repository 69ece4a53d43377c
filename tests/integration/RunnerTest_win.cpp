// The runner's Windows part: the pipe's name and the check of its client.
#include "RunnerTest.h"

#include "runner/PipeRunner_win.h"
#include "runner/RunnerHooks.h"

#include <gtest/gtest.h>

#include <aclapi.h>

#include <cstdio>
#include <vector>

using namespace talvix;
using talvix::test::CoreFolder;

namespace talvix::test {

bool processExists(unsigned long pid) {
    // An id with no process behind it, or one this user may not query, gives null and counts as
    // gone.
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return false;
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so the exit code
    // decides, not the opening.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

double cpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // FILETIME counts steps of 100 ns in two 32-bit halves, so 10000 steps make one millisecond:
    // 156250 steps give 15.625.
    const auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

} // namespace talvix::test

TEST(RunnerWindows, PipeNameFromTheProcessId) {
    EXPECT_EQ(runner::shortPipeName(255), L"kyr_FF");
    EXPECT_EQ(runner::fullPipeName(255), L"\\\\.\\pipe\\kyr_FF");
    // The id is written in upper-case hexadecimal without padding: 3054 = 11 * 256 + 14 * 16 + 14,
    // hence BEE.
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
    // The program writes the same in each case, so an empty output can only come from the check.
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
        // The setting outlives the run, so it is put back before the next case or test starts one.
        runner::setPeerCheckForTests(runner::PeerCheck::system);
        EXPECT_EQ(r.output, c.expected) << c.name;
    }
}

TEST(RunnerWindows, TheProgramInheritsNoHandle) {
    CoreFolder folder;
    // As a host's: a handle that may be inherited.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const HANDLE event = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    char value[32];
    // An inherited handle has the same value in the child as in its parent, so the program can be
    // told as text which one to probe.
    std::snprintf(value, sizeof value, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(event)));
    folder.installFakeCore(std::string("connect\ninherited ") + value + "\n");
    EXPECT_EQ(test::run(folder, 10000, 50).output, "closed");
    // Closed only after the run: the value must name an open handle here while the program starts,
    // or the test would prove nothing.
    CloseHandle(event);
}

TEST(RunnerWindows, ThePipeAdmitsThisUserAlone) {
    CoreFolder folder;
    folder.installFakeCore("connect\nwrite ok\n");
    std::vector<char> self;
    {
        HANDLE token = nullptr;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        DWORD size = 0;
        // This call fails by design, as it has no buffer, and only reports the size needed.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        self.resize(size);
        ASSERT_TRUE(GetTokenInformation(token, TokenUser, self.data(), size, &size));
        CloseHandle(token);
    }
    // The SID lies inside self, which must therefore stay alive and unresized until the hook has
    // compared it.
    const PSID user = reinterpret_cast<TOKEN_USER*>(self.data())->User.Sid;
    struct Seen {
        bool read = false;
        DWORD aces = 0;
        bool userOnly = false;
    } seen;
    {
        // While the pipe waits for its program, read back its access list; then give up.
        runner::setRunHook([&](runner::RunPoint point, const runner::RunProbe&) {
            // Other points let the run go on; at this one false ends it before the program starts.
            if (point != runner::RunPoint::beforeStart) return true;
            PACL dacl = nullptr;
            PSECURITY_DESCRIPTOR sd = nullptr;
            const std::wstring name = runner::fullPipeName(GetCurrentProcessId());
            // READ_CONTROL is enough to read the access list and asks for no right to the pipe's
            // data.
            const HANDLE client =
                CreateFileW(name.c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (client == INVALID_HANDLE_VALUE) return false;
            const DWORD got = GetSecurityInfo(client, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                              nullptr, nullptr, &dacl, nullptr, &sd);
            CloseHandle(client);
            if (got != ERROR_SUCCESS) return false;
            seen.read = true;
            // A null list would admit everyone, so userOnly stays false for it.
            if (dacl != nullptr) {
                seen.aces = dacl->AceCount;
                void* ace = nullptr;
                // The entry's type is checked before the cast, since SidStart is where the SID
                // begins only in entries of that layout.
                seen.userOnly = dacl->AceCount == 1 && GetAce(dacl, 0, &ace) &&
                                static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                                EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, user);
            }
            // The list points into this descriptor, so it is freed only after the last look at the
            // entries.
            LocalFree(sd);
            return false;
        });
        EXPECT_EQ(test::run(folder, 5000, 50).output, "");
        runner::setRunHook({});
    }
    // The hook writes to locals of this test, so the worker should be done before they are read.
    runner::awaitWorkers(10000);
    // Tells a list that could not be read from one that admits others.
    ASSERT_TRUE(seen.read);
    EXPECT_TRUE(seen.userOnly) << seen.aces << " entries";
    folder.setBehaviour("connect\nwrite ok\n");
    EXPECT_EQ(test::run(folder, 10000, 50).output, "ok") << "and its program still delivers";
}
