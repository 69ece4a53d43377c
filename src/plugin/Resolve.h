// One item of the tree in use, resolved by its path: what the commands and the content column
// read of it.
#pragma once

#include "tree/DataStorage.h"

#include <string>

namespace talvix::plugin {

struct Resolved {
    bool found = false;
    tree::StringList sl;
    bool canUpdate = false;
    bool tryExec = false;
    tree::StringList execParams;
    std::string value;
    bool isCmd = false;
};

inline Resolved resolve(const tree::tdtDriveInfoList& t, const std::string& path) {
    Resolved r;
    r.found = t.getPath(path, r.sl, r.canUpdate, r.tryExec, r.execParams, r.value, r.isCmd);
    return r;
}

} // namespace talvix::plugin
