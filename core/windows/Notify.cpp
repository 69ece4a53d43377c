// Notices on Windows: a balloon in the notification area that goes away by itself, and its icon

#include "support/WideText.h"
// with it. The window that owns the icon is a message-only one: nothing is ever shown but the
// balloon. The core imports nothing but kernel32 and the C runtime: the window's and the shell's
// functions are loaded when a notice is shown.
#include "windows/AreaNotice.h"

#include <optional>
#include <string>

namespace kyr {

namespace {

constexpr const wchar_t* WINDOW_CLASS = L"TalvixNotice";

// Into a field of `size` characters with its terminating zero: cut with "…" where it is longer,
// never inside a surrogate pair.
template <size_t size> void fit(wchar_t (&field)[size], const std::wstring& text) {
    std::wstring shown = text;
    if (shown.size() >= size) {
        size_t keep = size - 2;
        if (keep > 0 && shown[keep - 1] >= 0xD800 && shown[keep - 1] <= 0xDBFF) --keep;
        shown = shown.substr(0, keep) + L"\u2026";
    }
    shown.copy(field, size - 1);
    field[shown.size() < size ? shown.size() : size - 1] = L'\0';
}

template <class F> bool bind(HMODULE module, const char* name, F& f) {
    f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return f != nullptr;
}

// The functions of user32 the notice uses, loaded once and never let go.
struct Window {
    decltype(&RegisterClassW) registerClass;
    decltype(&CreateWindowExW) create;
    decltype(&DefWindowProcW) defaultProcedure;
    decltype(&DestroyWindow) destroy;
    decltype(&MsgWaitForMultipleObjects) wait;
    decltype(&PeekMessageW) peek;
    decltype(&DispatchMessageW) dispatch;
    decltype(&LoadIconW) loadIcon;
};

std::optional<Window> loadWindow() {
    // A known DLL of the system's: never one planted beside the program.
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (!user32) return std::nullopt;
    Window w{};
    if (bind(user32, "RegisterClassW", w.registerClass) &&
        bind(user32, "CreateWindowExW", w.create) &&
        bind(user32, "DefWindowProcW", w.defaultProcedure) &&
        bind(user32, "DestroyWindow", w.destroy) &&
        bind(user32, "MsgWaitForMultipleObjects", w.wait) && bind(user32, "PeekMessageW", w.peek) &&
        bind(user32, "DispatchMessageW", w.dispatch) && bind(user32, "LoadIconW", w.loadIcon))
        return w;
    return std::nullopt;
}

const Window* window() {
    static const std::optional<Window> loaded = loadWindow();
    return loaded ? &*loaded : nullptr;
}

// Set by the icon's window when the shell says its balloon is gone; one notice at a time per
// thread.
thread_local bool balloonGone = false;

LRESULT CALLBACK noticeWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == AREA_NOTICE_MESSAGE) {
        const UINT what = LOWORD(lParam);
        if (what == NIN_BALLOONTIMEOUT || what == NIN_BALLOONHIDE || what == NIN_BALLOONUSERCLICK)
            balloonGone = true;
        return 0;
    }
    return window()->defaultProcedure(handle, message, wParam, lParam);
}

class AreaNotices : public Notifier {
  public:
    AreaNotices(ShellNotify notify, DWORD waitMs) : notify_(notify), waitMs_(waitMs) {}

    bool show(const Notice& notice, std::chrono::steady_clock::time_point) override {
        const Window* w = window();
        if (!w) return false;
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW type = {};
        type.lpfnWndProc = noticeWindow;
        type.hInstance = instance;
        type.lpszClassName = WINDOW_CLASS;
        w->registerClass(&type); // fails harmlessly when it is registered already
        const HWND handle = w->create(0, WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      instance, nullptr);
        if (!handle) return false;
        balloonGone = false;

        NOTIFYICONDATAW icon = {};
        // The size Windows XP knows; later versions take it too.
        icon.cbSize = NOTIFYICONDATAW_V2_SIZE;
        icon.hWnd = handle;
        icon.uID = 1;
        icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_INFO;
        icon.uCallbackMessage = AREA_NOTICE_MESSAGE;
        icon.hIcon = w->loadIcon(nullptr, notice.urgent ? IDI_ERROR : IDI_WARNING);
        fit(icon.szTip, L"Talvix");
        fit(icon.szInfoTitle, talvix::support::widen(notice.title));
        fit(icon.szInfo, talvix::support::widen(notice.body.empty() ? notice.title : notice.body));
        icon.uTimeout = 10000; // Windows XP's; later versions take the user's own setting
        icon.dwInfoFlags = notice.urgent ? NIIF_ERROR : NIIF_WARNING;
        const bool shown = notify_(NIM_ADD, &icon) != FALSE;
        // Until the balloon is gone, or the longest a balloon stays.
        const DWORD start = GetTickCount();
        while (shown && !balloonGone) {
            const DWORD spent = GetTickCount() - start;
            if (spent >= waitMs_) break;
            w->wait(0, nullptr, FALSE, waitMs_ - spent, QS_ALLINPUT);
            MSG message;
            while (w->peek(&message, handle, 0, 0, PM_REMOVE))
                w->dispatch(&message);
        }
        if (shown) notify_(NIM_DELETE, &icon);
        w->destroy(handle);
        return shown;
    }

  private:
    const ShellNotify notify_;
    const DWORD waitMs_;
};

} // namespace

std::unique_ptr<Notifier> areaNotifier(ShellNotify notify, DWORD waitMs) {
    return std::make_unique<AreaNotices>(notify, waitMs);
}

std::unique_ptr<Notifier> desktopNotifier() {
    const HMODULE shell32 = LoadLibraryW(L"shell32.dll");
    ShellNotify notify = nullptr;
    if (!shell32 || !bind(shell32, "Shell_NotifyIconW", notify)) return nullptr;
    // Windows XP keeps a balloon up for 10 to 30 s of the user's presence; later versions for
    // the user's own setting. Past this the icon goes, with the balloon if it is still up.
    return areaNotifier(notify, 30000);
}

} // namespace kyr
