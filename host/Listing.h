// Listing folders the ways a file manager does: one folder to its end, a recursive walk that
// descends while the parent's listing is still open (a copy of a folder, a search), and
// several listings at once, taking one entry of each in turn.
#pragma once

#include "Plugin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvix::host {

struct Entry {
    support::WideString name;
    bool folder = false;
    uint64_t size = 0; // both halves of the record's size
    bool operator==(const Entry&) const = default;
};

struct Listing {
    support::WideString path;
    std::vector<Entry> entries;
    int error = 0; // the last-error code when the listing could not start
    bool operator==(const Listing&) const = default;
};

// One folder's entries: FsFindFirstW, FsFindNextW to the end, FsFindClose.
Listing listFolder(Plugin& p, const support::WideString& path);

// Every folder below path (path itself first), each with its entries, in the order a
// depth-first walk meets them. nested: a sub-folder is walked as soon as its entry comes, the
// parent's listing still open; otherwise each folder is listed to its end first.
std::vector<Listing> walkFolders(Plugin& p, const support::WideString& path, bool nested);

// All the paths' listings open at once, one entry of each in turn until every one has ended.
// steps receives the path index of each entry in the order it was taken.
std::vector<Listing> listInterleaved(Plugin& p, const std::vector<support::WideString>& paths,
                                     std::vector<size_t>* steps = nullptr);

support::WideString childPath(const support::WideString& folder, const support::WideString& name);

} // namespace talvix::host
