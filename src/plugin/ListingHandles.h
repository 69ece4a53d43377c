// The listings handed out as handles. Every listing reads the one tree in use, which is built
// only while no tree is held, and keeps its own cursor on it: a host that lists a sub-folder
// before it has finished the parent (a copy of a folder, a search) gets each folder's own
// entries. Handles are numbers, never reused while the module is loaded, so that a handle
// from before a refresh or after its close is refused without touching freed memory.
#pragma once

#include "tree/DataStorage.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace talvix::plugin {

class ListingHandles {
  public:
    bool empty() const { return tree_ == nullptr; }
    // The tree in use, or null.
    tree::tdtDriveInfoList* inUse() const { return tree_.get(); }
    // Opens a listing with this cursor on the tree in use, or on a newly built tree while no
    // tree is held; gives its handle.
    HANDLE append(tree::Cursor cursor, std::unique_ptr<tree::tdtDriveInfoList> built = nullptr);
    // The cursor of an open listing, or null.
    tree::Cursor* find(HANDLE handle);
    // Ends a listing; the tree stays in use.
    void close(HANDLE handle);
    // Ends every listing and releases the tree.
    void clear();

  private:
    std::unique_ptr<tree::tdtDriveInfoList> tree_;
    std::unordered_map<uintptr_t, tree::Cursor> open_;
    uintptr_t lastHandle_ = 0;
};

} // namespace talvix::plugin
