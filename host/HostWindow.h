// The stand-in's main window: on Windows of class "TTOTAL_CMD", hidden until shown, recording
// the command message, with a panel (a child list box) that takes the keyboard focus as a file
// manager's file panel does. Double Commander has no such window, and the Linux stand-in
// neither: no handles, and no message ever arrives.
#pragma once

#include "plugin/PLUGIN_Types.h"

#include <functional>

namespace talvix::host {

class HostWindow {
  public:
    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return hwnd_; }
    HWND panel() const { return panel_; }
    // Shows and activates the window and gives its panel the keyboard focus.
    void show();
    // Pumps messages until a command message with this wParam arrived or the time is up;
    // returns the milliseconds it took, or -1.
    long waitForCommand(WPARAM command, DWORD timeoutMs);
    // Plays a hung host: the window's thread looks at no message (sent ones included) until
    // done() is true or the time is up; returns the milliseconds it took, or -1.
    static long hang(const std::function<bool()>& done, DWORD timeoutMs);

  private:
    HWND hwnd_ = nullptr;
    HWND panel_ = nullptr;
};

} // namespace talvix::host
