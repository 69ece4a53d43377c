// The stand-in's main window: class "TTOTAL_CMD", hidden, recording the command message.
#pragma once

#include <windows.h>

namespace talvix::host {

class HostWindow {
  public:
    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return hwnd_; }
    // Pumps messages until a command message with this wParam arrived or the time is up;
    // returns the milliseconds it took, or -1.
    long waitForCommand(WPARAM command, DWORD timeoutMs);

  private:
    static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
};

} // namespace talvix::host
