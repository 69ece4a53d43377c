// The host brackets each operation with FsStatusInfoW, as real hosts do: a listing of a panel,
// a copy (of one file, or of a folder with everything in it), a search.
#pragma once

#include "Plugin.h"

#include "plugin/PLUGIN_Types.h"

namespace talvix::host {

class Operation {
  public:
    Operation(Plugin& p, const support::WideString& folder, int operation)
        : p_(p), folder_(folder), operation_(operation) {
        report(plugin::FS_STATUS_START);
    }
    ~Operation() { report(plugin::FS_STATUS_END); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

  private:
    void report(int startEnd) {
        support::WideString folder = folder_;
        if (p_.FsStatusInfoW != nullptr) p_.FsStatusInfoW(folder.data(), startEnd, operation_);
    }
    Plugin& p_;
    support::WideString folder_;
    int operation_;
};

} // namespace talvix::host
