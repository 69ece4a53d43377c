// Shows an item's properties through FsExecuteFileW and reads the window back: on Windows
// through Win32 while it is up (from a timer that runs inside the plugin's modal loop), then
// closes it with a key (Escape unless said otherwise); on Linux from the form text and the texts
// the module handed the stand-in's extension interface.
#pragma once

#include "Plugin.h"

#include "support/WideText.h"

#include <string>
#include <vector>

namespace talvix::host {

struct PropertiesView {
    int result = 0;
    bool shown = false;
    support::WideString caption, className;
    std::string position; // where the host places it, when the module says (Linux)
    int clientWidth = 0, clientHeight = 0;
    bool readOnly = false, multiLine = false, verticalScroll = false, horizontalScroll = false;
    bool hostEnabledWhileShown = true, hostEnabledAfter = true;
    HWND owner = nullptr;
    // What the window answers the memo's WM_CTLCOLORSTATIC with: text, text background and
    // the brush's colour (Windows).
    COLORREF textColour = CLR_INVALID, backColour = CLR_INVALID, brushColour = CLR_INVALID;
    std::vector<support::WideString> lines;           // the memo's text split at its line breaks
    int lineCount = 0;                                // as the memo counts them (EM_GETLINECOUNT)
    HWND activeAfter = nullptr, focusAfter = nullptr; // once the window has closed
    // The key closed it (Windows); otherwise the probe closed it after 2 s with WM_CLOSE.
    bool closedByKey = true;
};

// The virtual-key codes the probe may close the window with.
inline constexpr WPARAM KEY_RETURN = 0x0D, KEY_ESCAPE = 0x1B;

// holdMs: how long the window stays up after it was read (for screenshots).
PropertiesView showProperties(Plugin& plugin, HWND host, const support::WideString& path,
                              UINT holdMs = 0, WPARAM closeKey = KEY_ESCAPE);

} // namespace talvix::host
