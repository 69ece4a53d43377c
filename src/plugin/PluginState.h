// Module-wide state: one set per loaded module.
#pragma once

#include "ListingHandles.h"
#include "PLUGIN_Types.h"

#include <mutex>
#include <string>

namespace talvix::plugin {

struct PluginState {
    std::string pluginDir; // the module's folder (UTF-8), with a trailing separator
    int pluginNr = 0;
    ProgressProcW progressProc = nullptr;
    LogProcW logProc = nullptr; // stored, never called: the plugin keeps no log
    RequestProcW requestProc = nullptr;
    ListingHandles listingHandles;
    // The core program runs one at a time (its channel is named after the process): tree
    // builds and actions take turns here. Readers of a tree never take it.
    std::mutex coreRuns;
};

PluginState& state();

// Every call that resolves a path works on a share of this tree, taken once per call; empty
// when none is held (before the first listing, and after a refresh until the next).
inline TreeShare treeInUse() {
    return state().listingHandles.inUse();
}

} // namespace talvix::plugin
