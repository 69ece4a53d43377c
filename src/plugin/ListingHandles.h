// The listings handed out as handles, and the tree in use: what every thread of the host
// reaches, and so the one place that says how it is shared.
//
// Every listing reads a tree and keeps its own cursor on it: a host that lists a sub-folder
// before it has finished the parent (a copy of a folder, a search) gets each folder's own
// entries. Handles are numbers, never reused while the module is loaded, so that a handle
// after its close (or from before an unload) is refused without touching freed memory. They stay
// within 32 bits: a host may keep them in a 32-bit handle type.
//
// Sharing: a built tree is never changed, and is held by shared ownership. Whoever reads it
// (a listing, the content column on the host's worker thread, a command) takes its own share
// first, so a refresh on another thread drops the tree in use without pulling it from under a
// reader: the reader keeps the tree it started with until it is done. An open listing is such
// a reader: a refresh never cuts it short (a copy walking a folder, a panel being listed), it
// runs to its end on its tree, and only listings opened afterwards see the new one. Each
// refresh counts one generation; a tree whose build began in an older generation serves the
// listing that asked for it but never becomes the tree in use, so no refresh is lost. One lock
// guards the handles and which tree is in use; it is held only for these few steps, never while a
// tree is built or the core program runs, so a reader never waits for the core.
#pragma once

#include "tree/DataStorage.h"

#include "PLUGIN_Types.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace talvix::plugin {

// A share of a tree, with the time it was built.
struct TreeShare {
    std::shared_ptr<const tree::tdtDriveInfoList> tree;
    std::chrono::system_clock::time_point builtAt;
    uint64_t generation = 0; // the refreshes seen when it was taken (or its build began)
    explicit operator bool() const { return tree != nullptr; }
    const tree::tdtDriveInfoList* operator->() const { return tree.get(); }
    const tree::tdtDriveInfoList& operator*() const { return *tree; }
};

// One step of a listing: the entry its cursor now stands on.
struct ListedEntry {
    std::string name;
    std::string value;
    std::optional<uint64_t> size;
    tree::TPathLevel level = tree::TPathLevel::plNone;
    bool isCommand = false;
    std::chrono::system_clock::time_point builtAt;
};

class ListingHandles {
  public:
    // A share of the tree in use; empty when none is held (before the first listing, and after
    // a refresh until the next). Either way it carries the current generation: a tree built
    // because the share was empty keeps it.
    TreeShare inUse() const;
    // Opens a listing with this cursor on the tree it was taken on, and gives its handle. A
    // newly built tree becomes the tree in use when none is held and no refresh came since its
    // build began; a tree dropped by a refresh is never put back. Without commands the listing
    // ends before a command entry.
    HANDLE append(tree::Cursor cursor, TreeShare on, bool built, bool commands = true);
    // Moves an open listing to its next entry; none when the handle is not open or the listing
    // has ended.
    std::optional<ListedEntry> next(HANDLE handle);
    // Ends a listing; the tree stays in use.
    void close(HANDLE handle);
    // A refresh: drops the tree in use and begins a new generation. Open listings and readers
    // that hold a share keep their tree.
    void dropTree();
    // Unloading: ends every listing and drops the tree in use.
    void clear();

  private:
    struct Listing {
        TreeShare tree;
        tree::Cursor cursor;
        bool commands = true;
    };

    mutable std::mutex mutex_;
    TreeShare inUse_;
    uint64_t generation_ = 0;
    std::unordered_map<uint32_t, Listing> open_;
    uint32_t lastHandle_ = 0;
};

} // namespace talvix::plugin
