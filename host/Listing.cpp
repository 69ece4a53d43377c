/*
 * Drives the plugin's find functions and gathers what they return into listings. start makes the
 * first call and stores the first entry, next adds one entry at a time, and whoever got a valid
 * handle from start closes it with FsFindClose. listFolder, walkFolders and listInterleaved differ
 * in how they order these steps and in whether an Operation surrounds them.
 */
#include "Listing.h"

#include "Operation.h"

#include <optional>

namespace talvix::host {

namespace {

// Joins the two size halves: high 1 and low 5 give 4294967301.
Entry entryOf(const WIN32_FIND_DATAW& fd) {
    return {fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
            (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow};
}

// Starts a listing; INVALID_HANDLE_VALUE with listing.error set when there is none.
HANDLE start(Plugin& p, Listing& listing) {
    if (p.FsFindFirstW == nullptr || p.FsFindNextW == nullptr || p.FsFindClose == nullptr) {
        listing.error = -1;
        return INVALID_HANDLE_VALUE;
    }
    WIN32_FIND_DATAW fd;
    support::WideString mutablePath = listing.path;
    // Cleared first, so that an old error is not reported as this listing's.
    setLastError(0);
    const HANDLE h = p.FsFindFirstW(mutablePath.data(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        listing.error = lastError();
    else
        listing.entries.push_back(entryOf(fd));
    return h;
}

bool next(Plugin& p, HANDLE h, Listing& listing) {
    WIN32_FIND_DATAW fd;
    if (!p.FsFindNextW(h, &fd)) return false;
    listing.entries.push_back(entryOf(fd));
    return true;
}

void walk(Plugin& p, const support::WideString& path, bool nested, std::vector<Listing>& out) {
    // The index stays right when the recursion makes out reallocate; a reference would not.
    const size_t at = out.size();
    out.push_back({path, {}, 0});
    const auto descend = [&](const Entry& e) {
        if (e.folder) walk(p, childPath(path, e.name), nested, out);
    };
    // Folder by folder, each a panel's listing; a nested walk is part of whoever brackets it (a
    // copy, a search).
    std::optional<Operation> bracket;
    // A nested walk descends in the middle of a listing, so several find handles can be open at
    // once.
    if (!nested) bracket.emplace(p, path, plugin::FS_STATUS_OP_LIST);
    const HANDLE h = start(p, out[at]);
    if (h == INVALID_HANDLE_VALUE) return;
    // out grows while we walk: reach the listing by index.
    size_t seen = 0;
    // The first entry is already there from start, hence the test at the end.
    do {
        // Passes a copy, which growth of out cannot touch.
        if (nested) descend(Entry(out[at].entries[seen++]));
    } while (next(p, h, out[at]));
    p.FsFindClose(h);
    // Ends this folder's operation before the subfolders start theirs.
    bracket.reset();
    // Entry by entry: a copy of the whole listing would double the stand-in's own share of a
    // large folder.
    if (!nested)
        for (size_t i = 0; i < out[at].entries.size(); ++i)
            if (out[at].entries[i].folder) descend(Entry(out[at].entries[i]));
}

} // namespace

support::WideString childPath(const support::WideString& folder, const support::WideString& name) {
    const support::WideString separator = rootPath();
    // Adds a separator only where needed: "\" and "C" give "\C", "\Volumes" and "C" give
    // "\Volumes\C".
    return (folder.empty() || folder.back() != separator[0] ? folder + separator : folder) + name;
}

Listing listFolder(Plugin& p, const support::WideString& path) {
    const Operation bracket(p, path, plugin::FS_STATUS_OP_LIST);
    Listing listing{path, {}, 0};
    const HANDLE h = start(p, listing);
    if (h == INVALID_HANDLE_VALUE) return listing;
    while (next(p, h, listing)) {
    }
    p.FsFindClose(h);
    return listing;
}

std::vector<Listing> walkFolders(Plugin& p, const support::WideString& path, bool nested) {
    std::vector<Listing> out;
    walk(p, path, nested, out);
    return out;
}

// Opens every folder first, then takes one entry from each in turn. No Operation is held here.
std::vector<Listing> listInterleaved(Plugin& p, const std::vector<support::WideString>& paths,
                                     std::vector<size_t>* steps) {
    std::vector<Listing> out;
    std::vector<HANDLE> open;
    for (const support::WideString& path : paths) {
        out.push_back({path, {}, 0});
        open.push_back(start(p, out.back()));
        if (steps != nullptr && open.back() != INVALID_HANDLE_VALUE)
            steps->push_back(out.size() - 1);
    }
    for (bool any = true; any;) {
        any = false;
        for (size_t i = 0; i < open.size(); ++i) {
            if (open[i] == INVALID_HANDLE_VALUE) continue;
            if (next(p, open[i], out[i])) {
                any = true;
                if (steps != nullptr) steps->push_back(i);
            } else {
                p.FsFindClose(open[i]);
                // Marks the listing as finished, so it is neither read nor closed again. A round
                // without a new entry has closed all that were left, and the loop ends.
                open[i] = INVALID_HANDLE_VALUE;
            }
        }
    }
    return out;
}

} // namespace talvix::host
