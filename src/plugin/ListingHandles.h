// The trees handed out as listing handles. A tree is built only while the list is empty and
// every successful listing appends the tree in use, so the list only ever holds one distinct
// tree: we keep that tree and how often it was appended. Handles are generation numbers, never
// reused, so a handle from before a refresh is refused without touching freed memory.
#pragma once

#include "tree/DataStorage.h"

#include "PLUGIN_Types.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace talvix::plugin {

class ListingHandles {
  public:
    bool empty() const { return appended_ == 0; }
    // The tree in use (the last entry), or null.
    tree::tdtDriveInfoList* inUse() const { return empty() ? nullptr : tree_.get(); }
    // Appends the tree in use again, or a newly built one to the empty list; gives its handle.
    HANDLE append(std::unique_ptr<tree::tdtDriveInfoList> built = nullptr);
    // The tree behind a handle that is in the list, or null.
    tree::tdtDriveInfoList* find(HANDLE handle) const;
    // When the tree in use was built.
    std::chrono::system_clock::time_point builtAt() const { return builtAt_; }
    // Empties the list and releases its tree.
    void clear();

  private:
    std::unique_ptr<tree::tdtDriveInfoList> tree_;
    uintptr_t generation_ = 0; // of tree_
    std::chrono::system_clock::time_point builtAt_;
    size_t appended_ = 0;
};

} // namespace talvix::plugin
