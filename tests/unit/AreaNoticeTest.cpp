// The Windows notice as the shell is asked for it: an icon with its balloon, fitted to the
// shell's fields, and the icon taken away again once the balloon is gone, or after the longest
// wait when the shell never says so; nothing at all where the shell takes no icon.
#include "windows/AreaNotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Call {
    DWORD message;
    HWND window;
    UINT id, flags, infoFlags;
    std::wstring title, body;
    bool visible;
};

std::vector<Call> calls;
bool takesIcons = true;
bool saysGone = true;

BOOL WINAPI recordingShell(DWORD message, NOTIFYICONDATAW* data) {
    calls.push_back({message, data->hWnd, data->uID, data->uFlags, data->dwInfoFlags,
                     data->szInfoTitle, data->szInfo, IsWindowVisible(data->hWnd) != FALSE});
    if (message == NIM_ADD && !takesIcons) return FALSE;
    // As the shell does once the balloon has timed out.
    if (message == NIM_ADD && saysGone)
        PostMessageW(data->hWnd, kyr::AREA_NOTICE_MESSAGE, data->uID, NIN_BALLOONTIMEOUT);
    return TRUE;
}

} // namespace

TEST(AreaNotice, ShowsTheBalloonAndLeavesNoIcon) {
    const struct {
        const char* what;
        bool takes, gone;
        std::string title, body;
        bool urgent;
        std::wstring shownTitle, shownBody;
        bool shown;
    } cases[] = {
        {"a caution", true, true, "sda M: Caution: 8 pending sectors", "what to do", false,
         L"sda M: Caution: 8 pending sectors", L"what to do", true},
        {"a bad disk, its long title cut", true, true, std::string(70, 'x') + "\xC3\xA9", "b", true,
         std::wstring(62, L'x') + L"\u2026", L"b", true},
        {"a shell that never says the balloon is gone", true, false, "t", "", false, L"t", L"t",
         true},
        {"no notification area", false, true, "t", "b", false, L"t", L"b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        takesIcons = c.takes;
        saysGone = c.gone;
        const auto notifier = kyr::areaNotifier(recordingShell, 200);
        kyr::Notice notice;
        notice.title = c.title;
        notice.body = c.body;
        notice.urgent = c.urgent;
        EXPECT_EQ(notifier->show(notice, {}), c.shown);
        ASSERT_EQ(calls.size(), c.takes ? 2u : 1u);
        EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
        EXPECT_EQ(calls[0].flags & NIF_INFO, static_cast<UINT>(NIF_INFO));
        EXPECT_EQ(calls[0].infoFlags, static_cast<UINT>(c.urgent ? NIIF_ERROR : NIIF_WARNING));
        EXPECT_EQ(calls[0].title, c.shownTitle);
        EXPECT_EQ(calls[0].body, c.shownBody);
        EXPECT_FALSE(calls[0].visible) << "no window";
        if (c.takes) {
            EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_DELETE)) << "no icon stays";
            EXPECT_EQ(calls[1].window, calls[0].window);
            EXPECT_EQ(calls[1].id, calls[0].id);
        }
        EXPECT_FALSE(IsWindow(calls[0].window)) << "its window is gone too";
    }
}
