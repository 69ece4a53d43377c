// Windows that really show: the properties window and the refresh message to the host's main
// window, read back through Win32. Needs a display (xvfb-run).
#include "HostWindow.h"
#include "PluginFolder.h"
#include "PropertiesProbe.h"
#include "Session.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <cstdio>

using namespace talvix;
using talvix::test::PluginFolder;

namespace {

const char* CONFIG = R"({"lists": [{"id": "Vol", "cmd": ["r"], "timelimit": 10000,
  "waittimer": 20, "contents": [{"path": ["v"], "primary": ["n"], "display": "free",
  "values": [{"id": "n"}, {"id": "free"}]}]}]})";

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeFile("talvix.json", CONFIG);
        folder.installFakeCore("connect\nwrite {\"v\": [{\"n\": \"C\", \"free\": 42}, {\"n\": "
                               "\"D\", \"free\": 7}]}\n");
        p = &folder.load();
        host::setRequestEcho(false);
        ASSERT_NE(window.handle(), nullptr) << "no display";
    }

    void listAll(const std::wstring& path) {
        WIN32_FIND_DATAW fd;
        std::wstring mutablePath = path;
        HANDLE h = p->FsFindFirstW(mutablePath.data(), &fd);
        if (h == INVALID_HANDLE_VALUE) return;
        while (p->FsFindNextW(h, &fd)) {
        }
        p->FsFindClose(h);
    }

    int open(const std::wstring& path) {
        wchar_t remote[MAX_PATH] = {};
        path.copy(remote, MAX_PATH - 1);
        return p->FsExecuteFileW(window.handle(), remote, const_cast<WCHAR*>(L"open"));
    }

    PluginFolder folder;
    host::Plugin* p = nullptr;
    host::HostWindow window;
};

} // namespace

TEST_F(GuiTest, ThePropertiesWindow) {
    listAll(L"\\Local\\Vol");
    const host::PropertiesView v = host::showProperties(*p, window.handle(), L"\\Local\\Vol\\C");
    EXPECT_EQ(v.result, 0);
    ASSERT_TRUE(v.shown);
    EXPECT_EQ(v.caption, L"Vescara");
    EXPECT_EQ(v.className, L"TplgFrm");
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(v.clientWidth, MulDiv(418, dpi, 96));
    EXPECT_EQ(v.clientHeight, MulDiv(281, dpi, 96));
    EXPECT_TRUE(v.readOnly && v.multiLine && v.verticalScroll);
    EXPECT_FALSE(v.horizontalScroll);
    EXPECT_FALSE(v.hostEnabledWhileShown) << "shown modally";
    EXPECT_TRUE(v.hostEnabledAfter);
    EXPECT_EQ(v.lines, (std::vector<std::wstring>{L"Item: C", L"Value: 42", L"Attributes:",
                                                  L"n = C", L"free = 42", L""}));

    const host::PropertiesView command =
        host::showProperties(*p, window.handle(), L"\\Local\\Vol\\~UPDATE~");
    EXPECT_EQ(command.result, 1);
    EXPECT_FALSE(command.shown);
}

TEST_F(GuiTest, TheRefreshReachesTheHostAboutOneAndAHalfSecondsLater) {
    listAll(L"\\Local");
    EXPECT_EQ(open(L"\\Local\\~UPDATE~"), -2);
    const long ms = window.waitForCommand(540, 3000);
    EXPECT_GE(ms, 1400);
    EXPECT_LE(ms, 2500);
}

TEST_F(GuiTest, RepeatedRefreshesLeakNothing) {
    // Wine reports no handle count and no private bytes; the lowest free handle slot (the
    // value a new handle gets) climbs as handles leak, and the working set as memory does.
    const auto sample = [&](uintptr_t& handles, SIZE_T& bytes) {
        // Until no refresh message has come for 2 s: every refresh thread has sent and ended.
        while (window.waitForCommand(540, 2000) >= 0) {
        }
        HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        handles = reinterpret_cast<uintptr_t>(probe);
        CloseHandle(probe);
        PROCESS_MEMORY_COUNTERS pmc = {};
        pmc.cb = sizeof pmc;
        ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc));
        bytes = pmc.WorkingSetSize;
        ASSERT_GT(bytes, 0u);
    };
    const auto round = [&] {
        listAll(L"\\Local\\Vol");
        EXPECT_EQ(open(L"\\Local\\Vol\\~UPDATE~"), -2);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    };
    for (int i = 0; i < 50; ++i)
        round();
    uintptr_t handlesBefore = 0, handlesAfter = 0;
    SIZE_T bytesBefore = 0, bytesAfter = 0;
    sample(handlesBefore, bytesBefore);
    for (int i = 0; i < 500; ++i)
        round();
    sample(handlesAfter, bytesAfter);
    std::printf("soak: 500 refreshes: next handle %#lx -> %#lx, working set %.1f -> %.1f MiB\n",
                static_cast<unsigned long>(handlesBefore), static_cast<unsigned long>(handlesAfter),
                bytesBefore / 1048576.0, bytesAfter / 1048576.0);
    // Handle values step by 4; allow ten slots.
    EXPECT_LE(handlesAfter, handlesBefore + 40) << "handle slots";
    EXPECT_LE(bytesAfter, bytesBefore + (4u << 20)) << "working set";
}
