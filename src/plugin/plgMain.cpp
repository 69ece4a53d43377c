/*
 * Shows a text in a resizable window and runs its own message loop until that window is gone.
 * ShowModal keeps the state of one showing in a local Window, which the window procedure reaches
 * through the window's user data. The procedure sets the closed flag that ends the loop. The other
 * windows are disabled only once the new one exists, and enabled again before it is destroyed.
 */
#include "plgMain.h"

#include "IconIds.h"
#include "MemoText.h"

#include "support/OwnModule_win.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace talvix::plugin {

namespace {

constexpr int CLIENT_WIDTH = 418; // at 96 dpi
constexpr int CLIENT_HEIGHT = 281;
// Negative asks for the height of the characters, not of the line cell: 8 * 96 / 72 is about 11
// pixels.
constexpr int FONT_HEIGHT = -11; // Tahoma 8 pt at 96 dpi
constexpr int ICON_ID = TALVIX_ICON_PLUGIN;

// Lives on ShowModal's stack while the window points to it, so the window must be destroyed before
// ShowModal returns.
struct Window {
    HWND memo = nullptr;
    HFONT font = nullptr;
    bool closed = false;
    std::vector<HWND> disabled; // by the modal display
};

// May run more than once for a showing: the list is emptied, so a later call does nothing. Windows
// destroyed in the meantime are passed over.
void enableAgain(Window& w) {
    for (HWND other : w.disabled)
        if (IsWindow(other)) EnableWindow(other, TRUE);
    w.disabled.clear();
}

// The owner is enabled before the window goes, so that the system activates it and not some
// other program's window.
void closeWindow(HWND hwnd, Window& w) {
    enableAgain(w);
    DestroyWindow(hwnd);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE:
        // Messages that come before this one, such as WM_GETMINMAXINFO, find no user data yet,
        // hence the null checks on w. The default procedure still has to see the message, or
        // creation would stop.
        SetWindowLongPtrW(
            hwnd, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        break;
    case WM_SIZE:
        // The first WM_SIZE can come before the memo exists; ShowModal then gives the memo its
        // size when creating it.
        if (w != nullptr && w->memo != nullptr)
            MoveWindow(w->memo, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    case WM_CTLCOLORSTATIC: // a read-only edit asks here
    case WM_CTLCOLOREDIT: {
        // The scheme's window and window-text colours, as a memo has them.
        const HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CLOSE:
        if (w != nullptr) {
            closeWindow(hwnd, *w);
            return 0;
        }
        break;
    case WM_DESTROY:
        // Set here and not at WM_CLOSE, so that a window destroyed in another way, for example
        // along with its owner, is marked closed too.
        if (w != nullptr) w->closed = true;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void registerClass(HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    // The class outlives a showing, so later calls find it registered.
    if (GetClassInfoExW(instance, PROPERTIES_WINDOW_CLASS, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = PROPERTIES_WINDOW_CLASS;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ICON_ID));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(ICON_ID), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    RegisterClassExW(&wc);
}

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// The other enabled top-level windows of this thread, which a modal window disables.
BOOL CALLBACK collectEnabled(HWND hwnd, LPARAM lp) {
    // Windows already disabled are left out, or closing ours would enable what someone else had
    // disabled.
    if (IsWindowEnabled(hwnd)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

// One memo line per content line: a line break or a zero inside a line shows as a space.
} // namespace

void TplgFrm::ShowModal(const std::vector<std::string>& lines, HWND owner) {
    const HINSTANCE instance = support::ownModule();
    registerClass(instance);
    const int dpi = screenDpi();
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                        WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    // The client area is scaled and the frame added around it: at 144 dpi, 418 x 281 becomes 627 x
    // 422.
    RECT frame = {0, 0, MulDiv(CLIENT_WIDTH, dpi, 96), MulDiv(CLIENT_HEIGHT, dpi, 96)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

    if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
    // Read before our window is created and takes the focus.
    const HWND focusBefore = GetFocus();
    Window w;
    // Collected before our window exists, so that it is not in its own list.
    EnumThreadWindows(GetCurrentThreadId(), collectEnabled, reinterpret_cast<LPARAM>(&w.disabled));
    // An owner that belongs to another thread is missed by the enumeration and added here, once.
    if (owner != nullptr && IsWindowEnabled(owner) &&
        std::find(w.disabled.begin(), w.disabled.end(), owner) == w.disabled.end())
        w.disabled.push_back(owner);

    HWND hwnd = CreateWindowExW(exStyle, PROPERTIES_WINDOW_CLASS,
                                support::widen(PROPERTIES_CAPTION).c_str(), style, x, y, width,
                                height, owner, nullptr, instance, &w);
    // Nothing has been disabled yet, so there is nothing to undo.
    if (hwnd == nullptr) return;
    for (HWND other : w.disabled)
        EnableWindow(other, FALSE);

    w.font = CreateFontW(MulDiv(FONT_HEIGHT, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    RECT client;
    GetClientRect(hwnd, &client);
    w.memo = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", support::widen(memoText(lines)).c_str(),
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                                 ES_READONLY | ES_AUTOVSCROLL,
                             0, 0, client.right, client.bottom, hwnd, nullptr, instance, nullptr);
    if (w.memo != nullptr && w.font != nullptr)
        SendMessageW(w.memo, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), TRUE);

    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
    if (w.memo != nullptr) SetFocus(w.memo);

    MSG msg;
    // Takes the messages of all this thread's windows, so the disabled ones go on painting.
    while (!w.closed && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Esc and Enter close it; the read-only memo has no use for either.
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN) &&
            (msg.hwnd == hwnd || IsChild(hwnd, msg.hwnd))) {
            // Caught before dispatch, because the key goes to the memo that has the focus and not
            // to our window procedure.
            closeWindow(hwnd, w);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A WM_QUIT that ended the loop belongs to the host's own loop.
    if (!w.closed) {
        // GetMessageW has already taken the quit message off the queue, so it is posted again with
        // its exit code.
        PostQuitMessage(static_cast<int>(msg.wParam));
        closeWindow(hwnd, w);
    }
    // For a window that was destroyed without closeWindow.
    enableAgain(w);
    if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
    if (focusBefore != nullptr && IsWindow(focusBefore)) SetFocus(focusBefore);
    // The memo only borrows the font, so it is deleted after the memo has gone with its window.
    if (w.font != nullptr) DeleteObject(w.font);
}

} // namespace talvix::plugin
