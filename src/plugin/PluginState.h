// Module-wide state: one set per loaded module.
#pragma once

#include "ListingHandles.h"
#include "PLUGIN_Types.h"

#include <string>

namespace talvix::plugin {

struct PluginState {
    std::string pluginDir; // the module's folder (UTF-8), with a trailing separator
    int pluginNr = 0;
    ProgressProcW progressProc = nullptr;
    LogProcW logProc = nullptr; // stored, never called: the plugin keeps no log
    RequestProcW requestProc = nullptr;
    ListingHandles listingHandles;
};

PluginState& state();

// Every call that resolves a path works on this tree; null when none is held (before the
// first listing, and after a refresh until the next).
inline tree::tdtDriveInfoList* treeInUse() {
    return state().listingHandles.inUse();
}

} // namespace talvix::plugin
