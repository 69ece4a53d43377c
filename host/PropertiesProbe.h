// Shows an item's properties through FsExecuteFileW and reads the window back through Win32
// while it is up (from a timer that runs inside the plugin's modal loop), then closes it with
// Escape.
#pragma once

#include "Plugin.h"

#include <string>
#include <vector>

namespace talvix::host {

struct PropertiesView {
    int result = 0;
    bool shown = false;
    std::wstring caption, className;
    int clientWidth = 0, clientHeight = 0;
    bool readOnly = false, multiLine = false, verticalScroll = false, horizontalScroll = false;
    bool hostEnabledWhileShown = true, hostEnabledAfter = true;
    std::vector<std::wstring> lines;
};

// holdMs: how long the window stays up after it was read (for screenshots).
PropertiesView showProperties(Plugin& plugin, HWND host, const std::wstring& path, UINT holdMs = 0);

} // namespace talvix::host
