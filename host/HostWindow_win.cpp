/*
 * Creates the host's window with its list box and watches for the command message. windowProc
 * stores the wParam in a variable shared by the whole process, and waitForCommand pumps the
 * thread's messages until that variable matches. Both must run on the thread that created the
 * window, since its messages arrive only there.
 */
#include "HostWindow.h"

#include "plugin/PLUGIN_Types.h"

namespace talvix::host {

namespace {

// The last command seen; -1 means none yet.
volatile LONG lastCommand = -1;

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A message with a nonzero lParam is not taken for a command and gets the default handling.
    if (msg == plugin::HOST_COMMAND_MESSAGE && lp == 0) {
        InterlockedExchange(&lastCommand, static_cast<LONG>(wp));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

HostWindow::HostWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = plugin::HOST_MAIN_WINDOW_CLASS;
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, plugin::HOST_MAIN_WINDOW_CLASS, L"Talvix host", WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, wc.hInstance,
                            nullptr);
    if (hwnd_ != nullptr)
        panel_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 300, 400, hwnd_, nullptr,
                                 wc.hInstance, nullptr);
}

void HostWindow::show() {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    SetFocus(panel_);
}

HostWindow::~HostWindow() {
    // Destroys the panel as well, because it is a child window.
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

long HostWindow::waitForCommand(WPARAM command, DWORD timeoutMs) {
    // Forgets earlier commands, so only one dispatched during this call can end the wait.
    InterlockedExchange(&lastCommand, -1);
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (lastCommand == static_cast<LONG>(command)) return static_cast<long>(elapsed);
        if (elapsed >= timeoutMs) return -1;
        // Wakes on any input, but after 20 ms at the latest, so the time limit is checked even
        // when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

long HostWindow::hang(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (done()) return static_cast<long>(elapsed);
        if (elapsed >= timeoutMs) return -1;
        Sleep(20); // handles no message, unlike every wait that pumps
    }
}

} // namespace talvix::host
