// One run of the stand-in file manager: the loaded plugin, its callbacks and the main window.
#pragma once

#include "HostWindow.h"
#include "Plugin.h"

#include <optional>
#include <string>
#include <vector>

namespace talvix::host {

struct RequestAnswer {
    bool confirm = true;
    std::optional<std::string> text; // UTF-8; replaces the prefilled text when confirming
};

// What the plugin asked through the request callback.
struct RequestRecord {
    int pluginNr;
    int type;
    std::string title, text, prefilled; // UTF-8
    bool hadBuffer;
    int maxlen;
};

struct Session {
    Plugin plugin;
    HostWindow window;
};

// The answer the request callback gives; set from the command line.
void setRequestAnswer(RequestAnswer answer);
// Every request since the last clear.
std::vector<RequestRecord>& requests();
// Whether the request callback prints what it is asked (the stand-in does; tests do not).
void setRequestEcho(bool echo);
// Hands the module the stand-in's extension interface where it has one (StandInExtension.h), then
// calls FsInitW with the stand-in's callbacks.
void initPlugin(Plugin& plugin, int pluginNr);

} // namespace talvix::host
