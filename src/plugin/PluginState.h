// Module-wide state: one set per loaded module.
#pragma once

#include "PLUGIN_Types.h"

#include <string>

namespace talvix::plugin {

struct PluginState {
    std::wstring pluginDir; // the module's folder, with a trailing backslash
    int pluginNr = 0;
    ProgressProcW progressProc = nullptr;
    LogProcW logProc = nullptr; // stored, never called: the plugin keeps no log
    RequestProcW requestProc = nullptr;
};

PluginState& state();

} // namespace talvix::plugin
