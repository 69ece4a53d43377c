// The stand-in's main window: on Windows of class "TTOTAL_CMD", hidden, recording the command
// message. Double Commander has no such window, and the Linux stand-in neither: no handle, and
// no message ever arrives.
#pragma once

#include "plugin/PLUGIN_Types.h"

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
    HWND hwnd_ = nullptr;
};

} // namespace talvix::host
