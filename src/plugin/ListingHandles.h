// The listings handed out as handles. Every listing reads the one tree in use, which is built
// only while no tree is held, and keeps its own cursor on it: a host that lists a sub-folder
// before it has finished the parent (a copy of a folder, a search) gets each folder's own
// entries. Handles are numbers, never reused while the module is loaded, so that a handle
// from before a refresh or after its close is refused without touching freed memory. They stay
// within 32 bits: a host may keep them in a 32-bit handle type.
#pragma once

#include "tree/DataStorage.h"

#include "PLUGIN_Types.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace talvix::plugin {

class ListingHandles {
  public:
    // The tree in use, or null.
    tree::tdtDriveInfoList* inUse() const { return tree_.get(); }
    // Opens a listing with this cursor on the tree in use, or on a newly built tree (built at
    // builtAt) while no tree is held; gives its handle.
    HANDLE append(tree::Cursor cursor, std::unique_ptr<tree::tdtDriveInfoList> built = nullptr,
                  std::chrono::system_clock::time_point builtAt = {});
    // When the tree in use was built.
    std::chrono::system_clock::time_point builtAt() const { return builtAt_; }
    // The cursor of an open listing, or null.
    tree::Cursor* find(HANDLE handle);
    // Ends a listing; the tree stays in use.
    void close(HANDLE handle);
    // Ends every listing and releases the tree.
    void clear();

  private:
    std::unique_ptr<tree::tdtDriveInfoList> tree_;
    std::chrono::system_clock::time_point builtAt_;
    std::unordered_map<uint32_t, tree::Cursor> open_;
    uint32_t lastHandle_ = 0;
};

} // namespace talvix::plugin
