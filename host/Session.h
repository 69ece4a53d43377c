// One run of the stand-in file manager: the loaded plugin, its callbacks and the main window.
#pragma once

#include "HostWindow.h"
#include "Plugin.h"

#include <optional>
#include <string>

namespace talvix::host {

struct RequestAnswer {
    bool confirm = true;
    std::optional<std::wstring> text; // replaces the prefilled text when confirming
};

struct Session {
    Plugin plugin;
    HostWindow window;
};

// The answer the request callback gives; set from the command line.
void setRequestAnswer(RequestAnswer answer);
// Calls FsInitW with the stand-in's callbacks.
void initPlugin(Plugin& plugin, int pluginNr);

} // namespace talvix::host
