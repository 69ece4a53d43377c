/*
 * Reads and closes a modal properties window from inside the loop that runs it. showProperties
 * starts a thread timer and calls the plugin, whose message loop dispatches the timer. inspect
 * then finds the window, fills the caller's view and has the closing key posted, at once or after
 * a hold. The timer callbacks get no context argument, so they share one file-wide probe, set
 * before the call and reset after it; only one probe can run at a time.
 */
#include "PropertiesProbe.h"

#include "plugin/plgMain.h"

namespace talvix::host {

namespace {

struct Probe {
    HWND host = nullptr;
    // Points to a local of showProperties, so it is valid only until that call resets the probe.
    PropertiesView* view = nullptr;
    UINT holdMs = 0;
    WPARAM closeKey = KEY_ESCAPE;
    HWND closeTarget = nullptr;
    HWND window = nullptr;
    // The pending forced close, or 0 when there is none.
    UINT_PTR forceTimer = 0;
};
Probe probe;

// The reported length may exceed the real one, so it only sizes the buffer, with room for the
// terminator; the count actually copied sets the final length.
std::wstring windowText(HWND hwnd) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// lp is the address of the caller's HWND, which is left untouched when nothing matches. FALSE ends
// the enumeration at the first visible match.
BOOL CALLBACK findProperties(HWND hwnd, LPARAM lp) {
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (std::wstring(cls) != plugin::PROPERTIES_WINDOW_CLASS || !IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
}

// A window that the key did not close goes after 2 s all the same, so that no test waits for
// ever.
void CALLBACK forceClose(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    probe.forceTimer = 0;
    // If the key has already closed the window, closedByKey keeps its default of true.
    if (probe.window == nullptr || !IsWindow(probe.window)) return;
    if (probe.view != nullptr) probe.view->closedByKey = false;
    PostMessageW(probe.window, WM_CLOSE, 0, 0);
}

void pressCloseKey() {
    // Posted, not sent, so the modal loop handles the key after this callback has returned.
    PostMessageW(probe.closeTarget, WM_KEYDOWN, probe.closeKey, 0);
    probe.forceTimer = SetTimer(nullptr, 0, 2000, forceClose);
}

void CALLBACK closeLater(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    pressCloseKey();
}

void CALLBACK inspect(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findProperties, reinterpret_cast<LPARAM>(&window));
    // While the window is not up yet the timer is left running and tries again; once it is found,
    // the timer is killed so that the window is read once.
    if (window == nullptr || probe.view == nullptr) return;
    KillTimer(nullptr, timer);
    PropertiesView& v = *probe.view;
    v.shown = true;
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    v.className = cls;
    v.caption = windowText(window);
    RECT client;
    GetClientRect(window, &client);
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    v.clientWidth = client.right;
    v.clientHeight = client.bottom;
    v.hostEnabledWhileShown = IsWindowEnabled(probe.host) != FALSE;
    v.owner = GetWindow(window, GW_OWNER);
    HWND memo = GetWindow(window, GW_CHILD);
    // The window is asked for its colours with a memory DC, which keeps what the handler sets so
    // it can be read back. The returned brush is only examined; it is not deleted here.
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(window, WM_CTLCOLORSTATIC,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(memo)));
        v.textColour = GetTextColor(dc);
        v.backColour = GetBkColor(dc);
        LOGBRUSH lb = {};
        if (brush != nullptr && GetObjectW(brush, sizeof lb, &lb) == sizeof lb)
            v.brushColour = lb.lbColor;
        DeleteDC(dc);
    }
    v.lineCount = memo != nullptr ? static_cast<int>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0)) : 0;
    const LONG style = memo != nullptr ? GetWindowLongW(memo, GWL_STYLE) : 0;
    v.readOnly = (style & ES_READONLY) != 0;
    v.multiLine = (style & ES_MULTILINE) != 0;
    v.verticalScroll = (style & WS_VSCROLL) != 0;
    v.horizontalScroll = (style & WS_HSCROLL) != 0;
    const std::wstring text = memo != nullptr ? windowText(memo) : L"";
    // Splits at CR LF: "a\r\nb" gives a and b, and a break at the very end adds no empty line.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        v.lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    probe.closeTarget = memo != nullptr ? memo : window;
    probe.window = window;
    if (probe.holdMs == 0)
        pressCloseKey();
    else
        SetTimer(nullptr, 0, probe.holdMs, closeLater);
}

} // namespace

PropertiesView showProperties(Plugin& plugin, HWND host, const support::WideString& path,
                              UINT holdMs, WPARAM closeKey) {
    PropertiesView view;
    probe = Probe{host, &view, holdMs, closeKey, nullptr, nullptr, 0};
    // Started before the call because FsExecuteFileW does not return while the modal window is up.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, inspect);
    std::wstring remote = path;
    view.result = plugin.FsExecuteFileW(host, remote.data(), const_cast<WCHAR*>(L"properties"));
    // Needed when no window appeared, since inspect then never stopped its timer.
    KillTimer(nullptr, timer);
    // A forced close still pending would otherwise fire during a later probe and close that
    // window.
    if (probe.forceTimer != 0) KillTimer(nullptr, probe.forceTimer);
    probe = Probe{};
    // Read only after the plugin has returned, to show the state in which the closed window left
    // the host.
    view.hostEnabledAfter = IsWindowEnabled(host) != FALSE;
    view.activeAfter = GetActiveWindow();
    view.focusAfter = GetFocus();
    return view;
}

} // namespace talvix::host
