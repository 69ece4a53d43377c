// Shows an item's properties through FsExecuteFileW and reads the window back: on Windows
// through Win32 while it is up (from a timer that runs inside the plugin's modal loop), then
// closes it with Escape; on Linux from the form text and the texts the module handed the
// stand-in's extension interface.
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
    std::vector<support::WideString> lines;
};

// holdMs: how long the window stays up after it was read (for screenshots).
PropertiesView showProperties(Plugin& plugin, HWND host, const support::WideString& path,
                              UINT holdMs = 0);

} // namespace talvix::host
