// Windows that really show: the properties window and the refresh message to the host's main
// window, read back through Win32. Needs a display (xvfb-run).
#include "HostWindow.h"
#include "PluginFolder.h"
#include "PropertiesProbe.h"
#include "Session.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <cstdio>
#include <fstream>
#include <iterator>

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
                               "\"D\", \"free\": 7}, {\"n\": \"Odd\", \"free\": "
                               "\"a\\u0000b\\r\\nc\"}, {\"n\": \"Grew\", \"free\": "
                               "\"8 \\u2192 24\"}]}\n");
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

TEST_F(GuiTest, ThePropertiesWindowClosesOnEscapeAndEnter) {
    listAll(L"\\Local\\Vol");
    for (const WPARAM key : {host::KEY_ESCAPE, host::KEY_RETURN}) {
        SCOPED_TRACE("key " + std::to_string(key));
        const host::PropertiesView v =
            host::showProperties(*p, window.handle(), L"\\Local\\Vol\\C", 0, key);
        EXPECT_TRUE(v.shown);
        EXPECT_EQ(v.result, 0);
        EXPECT_TRUE(v.closedByKey);
    }
}

// As in a real host: the window belongs to the host's window, and closing it gives the host
// back its activation and its panel's focus.
TEST_F(GuiTest, ThePropertiesWindowBelongsToTheHostWindow) {
    listAll(L"\\Local\\Vol");
    window.show();
    ASSERT_EQ(GetFocus(), window.panel()) << "the stand-in's panel has the focus";
    const host::PropertiesView v = host::showProperties(*p, window.handle(), L"\\Local\\Vol\\C");
    ASSERT_TRUE(v.shown);
    EXPECT_EQ(v.owner, window.handle());
    EXPECT_EQ(v.activeAfter, window.handle());
    EXPECT_EQ(v.focusAfter, window.panel());
}

// The memo takes the scheme's window and window-text colours, whatever the scheme.
TEST_F(GuiTest, ThePropertiesWindowUsesTheSchemesColours) {
    listAll(L"\\Local\\Vol");
    const INT which[] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
    const COLORREF saved[] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)};
    const COLORREF dark[] = {RGB(0, 0, 96), RGB(255, 255, 0)};
    ASSERT_TRUE(SetSysColors(2, which, dark));
    const host::PropertiesView v = host::showProperties(*p, window.handle(), L"\\Local\\Vol\\C");
    SetSysColors(2, which, saved);
    ASSERT_TRUE(v.shown);
    EXPECT_EQ(v.textColour, dark[1]);
    EXPECT_EQ(v.backColour, dark[0]);
    EXPECT_EQ(v.brushColour, dark[0]);
}

// A zero or a line break inside a value shows as a space; every content line stays one line.
TEST_F(GuiTest, EachContentLineIsOneMemoLine) {
    listAll(L"\\Local\\Vol");
    const host::PropertiesView v = host::showProperties(*p, window.handle(), L"\\Local\\Vol\\Odd");
    ASSERT_TRUE(v.shown);
    const std::vector<std::wstring> expected = {L"Item: Odd", L"Value: a b  c", L"Attributes:",
                                                L"n = Odd",   L"free = a b  c", L""};
    EXPECT_EQ(v.lines, expected);
    EXPECT_EQ(v.lineCount, static_cast<int>(expected.size()) + 1)
        << "the memo's count: the content lines and the empty one after the last line break";
}

// The window holds every character the core wrote, also one the ANSI code page lacks; only the
// file copied out in that code page falls back, to a readable form.
TEST_F(GuiTest, TheWindowShowsWhatTheCodePageLacks) {
    listAll(L"\\Local\\Vol");
    const host::PropertiesView v = host::showProperties(*p, window.handle(), L"\\Local\\Vol\\Grew");
    ASSERT_TRUE(v.shown);
    ASSERT_GE(v.lines.size(), 5u);
    EXPECT_EQ(v.lines[1], L"Value: 8 \u2192 24");
    EXPECT_EQ(v.lines[4], L"free = 8 \u2192 24");

    const std::string file = folder.path("grew.txt");
    std::wstring remote = L"\\Local\\Vol\\Grew", local = support::widen(file);
    ASSERT_EQ(p->FsGetFileW(remote.data(), local.data(), 0, nullptr), 0);
    std::ifstream in(test::fsPath(file), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("free = 8 -> 24\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
}

TEST_F(GuiTest, TheRefreshReachesTheHostAboutOneAndAHalfSecondsLater) {
    listAll(L"\\Local");
    EXPECT_EQ(open(L"\\Local\\~UPDATE~"), -2);
    // Not before its 1.5 s; after them as soon as the machine lets the refresh thread run,
    // which a loaded one may delay by seconds.
    const long ms = window.waitForCommand(540, 20000);
    EXPECT_GE(ms, 1400) << "negative: it never came";
}

// A host whose thread handles no message: the refresh gives up on it after a few seconds, so
// that its thread ends and lets the module go once the host has unloaded it.
TEST_F(GuiTest, AHungHostDoesNotKeepTheModuleLoaded) {
    listAll(L"\\Local");
    EXPECT_EQ(open(L"\\Local\\~UPDATE~"), -2);
    const std::wstring module = support::widen(folder.path(test::moduleFileName()));
    ASSERT_NE(GetModuleHandleW(module.c_str()), nullptr);
    p->unload();
    const long ms =
        host::HostWindow::hang([&] { return GetModuleHandleW(module.c_str()) == nullptr; }, 20000);
    EXPECT_GE(ms, 1500) << "the refresh thread still waits on the hung host after 20 s";
    if (ms >= 0) std::printf("hung host: the module left the process after %ld ms\n", ms);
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
