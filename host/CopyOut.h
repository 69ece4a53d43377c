// Copying an item out as a file manager does: when the target exists, the user is asked
// whether to overwrite it, and a yes calls the plugin again with the overwrite flag.
#pragma once

#include "Plugin.h"

#include <string>
#include <vector>

namespace talvix::host {

struct CopyOut {
    std::vector<int> results; // of each FsGetFileW call, in order
    bool asked = false;       // the overwrite question came up
};

CopyOut copyOut(Plugin& p, const support::WideString& remote, const support::WideString& local,
                bool overwriteAnswer);

} // namespace talvix::host
