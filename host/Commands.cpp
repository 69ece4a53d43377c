#include "Commands.h"

#include "CopyOut.h"
#include "Listing.h"
#include "ModuleExports.h"
#include "Operation.h"
#include "Output.h"
#include "PropertiesProbe.h"

#include "support/WideText.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

namespace talvix::host {

namespace {

using support::narrow;
using support::WideString;

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out.empty() ? "none" : out;
}

// Prints the error itself, so a caller only has to return 1 when this is false.
bool require(const void* fn, const char* name) {
    if (fn == nullptr) print(std::string("error: the module does not export ") + name);
    return fn != nullptr;
}

// With a backslash as separator, "\Volumes\C" is cut at index 8 and gives "\Volumes". "\Volumes"
// is cut at 0 and gives the root, as does a path with no separator and the root itself.
WideString parentOf(const WideString& path) {
    const size_t cut = path.find_last_of(rootPath());
    return cut == WideString::npos || cut == 0 ? rootPath() : path.substr(0, cut);
}

// What the "Value" column shows for a path.
WideString valueOf(Plugin& p, const WideString& path, int* result) {
    // Zeroed, so a call that writes nothing yields an empty text. The length passed on is in
    // bytes, not characters.
    WCHAR buffer[1024] = {};
    // The plugin's functions take a writable pointer, so the path is copied rather than cast.
    WideString mutablePath = path;
    *result = p.FsContentGetValueW(mutablePath.data(), 0, 0, buffer, sizeof buffer, 0);
    return buffer;
}

// Looks the folder up by its path and recurses through childPath, so the paths must be spelled
// exactly as walkFolders built them. A folder without a listing prints nothing below its own line.
void printTree(Plugin& p, const std::map<WideString, const Listing*>& folders,
               const WideString& folder) {
    const auto it = folders.find(folder);
    if (it == folders.end()) return;
    for (const Entry& e : it->second->entries) {
        const WideString path = childPath(folder, e.name);
        int result = 0;
        const WideString value = valueOf(p, path, &result);
        print(narrow(path) + (e.folder ? "  folder" : "  file") + "  size " +
              std::to_string(e.size) + "  value \"" + narrow(value) + "\"");
        if (e.folder) printTree(p, folders, path);
    }
}

void printEntry(const std::string& prefix, const Entry& e) {
    char size[32];
    std::snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(e.size));
    print(prefix + (e.folder ? "folder " : "file   ") + size + "  " + narrow(e.name));
}

// A folder's path with the separator at its end, as the host names the folder of an operation.
WideString withSeparator(const WideString& folder) {
    // The root already ends in the separator and is returned as it is, so it is not doubled.
    return !folder.empty() && folder.back() == rootPath()[0] ? folder : folder + rootPath();
}

// Goes through UTF-8 char8_t text, because a path made from plain char would be read in the
// system's narrow encoding on Windows.
std::filesystem::path localPath(const WideString& path) {
    const std::string utf8 = narrow(path);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The host lists an item's folder before it acts on the item.
void visit(Plugin& p, const WideString& path) {
    // The listing itself is dropped; the call is made for the requests the plugin sees.
    listFolder(p, parentOf(path));
}

} // namespace

int commandInfo(Session& s) {
    if (s.plugin.FsGetDefRootName != nullptr) {
        char root[MAX_PATH] = {};
        s.plugin.FsGetDefRootName(root, MAX_PATH);
        print(std::string("root: ") + root);
    }
    print("exports: " + joined(exportedNames(s.plugin.module)));
    print("missing: " + joined(s.plugin.missing));
    return 0;
}

// The walk is finished before the first value is asked for, so value calls do not mix with the
// listing calls.
int commandTree(Session& s, bool nested) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsContentGetValueW), "FsContentGetValueW") ||
        !require(reinterpret_cast<void*>(s.plugin.FsFindFirstW), "FsFindFirstW"))
        return 1;
    const std::vector<Listing> walked = walkFolders(s.plugin, rootPath(), nested);
    // Points into walked, which must outlive the map and must not grow while it is in use.
    std::map<WideString, const Listing*> folders;
    for (const Listing& l : walked)
        folders.emplace(l.path, &l);
    print(narrow(rootPath()) + "  folder");
    printTree(s.plugin, folders, rootPath());
    return 0;
}

int commandList(Session& s, const WideString& path) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsFindFirstW), "FsFindFirstW")) return 1;
    const Listing listing = listFolder(s.plugin, path);
    // A listing that could not be started also ends up here, since it has no entries; its error
    // tells the cases apart.
    if (listing.entries.empty())
        print("empty folder (last error " + std::to_string(listing.error) + ")");
    for (const Entry& e : listing.entries)
        printEntry("", e);
    return 0;
}

// Prints only after all the listings are done, replaying the order in which the entries arrived.
int commandInterleave(Session& s, const std::vector<WideString>& paths) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsFindFirstW), "FsFindFirstW")) return 1;
    std::vector<size_t> steps;
    const std::vector<Listing> listings = listInterleaved(s.plugin, paths, &steps);
    for (const Listing& l : listings)
        if (l.entries.empty())
            print(narrow(l.path) + ": empty folder (last error " + std::to_string(l.error) + ")");
    // Counts the entries already printed per listing. For two folders with 2 and 3 entries the
    // steps are 0, 1, 0, 1, 1: each step names the listing, and its counter picks the next entry
    // from it.
    std::vector<size_t> taken(listings.size(), 0);
    for (const size_t i : steps)
        printEntry(narrow(listings[i].path) + ": ", listings[i].entries[taken[i]++]);
    return 0;
}

int commandValue(Session& s, const WideString& path) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsContentGetValueW), "FsContentGetValueW"))
        return 1;
    visit(s.plugin, path);
    int result = 0;
    const WideString value = valueOf(s.plugin, path, &result);
    print("value: \"" + narrow(value) + "\" (result " + std::to_string(result) + ")");
    return 0;
}

int commandGet(Session& s, const WideString& path, const WideString& file, bool overwriteAnswer) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsGetFileW), "FsGetFileW")) return 1;
    // Comes before the Operation below, so the folder's listing is over when the copy begins.
    visit(s.plugin, path);
    // Never used by name: its lifetime spans both calls copyOut may make.
    const Operation copy(s.plugin, withSeparator(parentOf(path)), plugin::FS_STATUS_OP_GET_SINGLE);
    const CopyOut c = copyOut(s.plugin, path, file, overwriteAnswer);
    // There is a first result in every case, because copyOut stores one before it decides
    // anything.
    print("get: result " + std::to_string(c.results.front()));
    if (c.asked) {
        print("overwrite " + narrow(file) + "? " + (overwriteAnswer ? "yes" : "no"));
        if (c.results.size() > 1) print("get: result " + std::to_string(c.results.back()));
    }
    return 0;
}

int commandCopy(Session& s, const WideString& path, const WideString& dir) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsGetFileW), "FsGetFileW") ||
        !require(reinterpret_cast<void*>(s.plugin.FsFindFirstW), "FsFindFirstW"))
        return 1;
    // As Double Commander copies one selected entry: the entry's folder is listed, and the copy
    // brackets the walk into a folder and every file it gets.
    const WideString parentDir = parentOf(path);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // the name.
    const WideString name = path.substr(path.find_last_of(rootPath()) + 1);
    // An entry the listing does not show is treated as a file, and the plugin's result then tells
    // how that went.
    bool folder = false;
    for (const Entry& e : listFolder(s.plugin, parentDir).entries)
        if (e.name == name) folder = e.folder;
    const Operation copy(s.plugin, withSeparator(parentDir), plugin::FS_STATUS_OP_GET_SINGLE);
    std::vector<WideString> files;
    if (!folder) {
        files.push_back(name);
    } else {
        // The walk is nested because it belongs to the copy: it opens no listing operation of its
        // own for each folder.
        for (const Listing& l : walkFolders(s.plugin, path, true)) {
            // The path relative to the parent, so the copied folder keeps its own name: with
            // "\Volumes\C" being copied, "\Volumes\C\sub" loses nine characters and becomes
            // "C\sub".
            const WideString below = l.path.substr(withSeparator(parentDir).size());
            // Made for each folder, even an empty one, and before any file is fetched into it.
            std::filesystem::create_directories(localPath(dir + rootPath() + below));
            for (const Entry& e : l.entries)
                if (!e.folder) files.push_back(childPath(below, e.name));
        }
    }
    int failed = 0;
    for (const WideString& f : files) {
        WideString remote = childPath(parentDir, f), local = dir + rootPath() + f;
        // No overwrite flag and no question here: a target that already exists counts as failed.
        const int result = s.plugin.FsGetFileW(remote.data(), local.data(), 0, nullptr);
        if (result != plugin::FS_FILE_OK) ++failed;
        print(std::string(result == plugin::FS_FILE_OK ? "copied: " : "failed: ") + narrow(remote) +
              " (result " + std::to_string(result) + ")");
    }
    print("copy: " + std::to_string(files.size()) + " files, " + std::to_string(failed) +
          " failed");
    return 0;
}

int commandRefresh(Session& s, int rounds) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsExecuteFileW), "FsExecuteFileW") ||
        !require(reinterpret_cast<void*>(s.plugin.FsFindFirstW), "FsFindFirstW"))
        return 1;
    // A user who browses every folder and opens the root's refresh entry, again and again.
    size_t listed = 0;
    for (int round = 0; round < rounds; ++round) {
        // Not nested, so each folder is listed as a panel would list it, one operation after
        // another.
        for (const Listing& l : walkFolders(s.plugin, rootPath(), false))
            listed += l.entries.size();
        // A full MAX_PATH buffer, because the plugin may write the folder to go to into it.
        // Copying at most MAX_PATH - 1 characters into zeroed memory leaves the closing zero that
        // copy does not add.
        WCHAR remote[MAX_PATH] = {};
        childPath(rootPath(), support::widen("~UPDATE~")).copy(remote, MAX_PATH - 1);
        WideString verb = support::widen("open");
        const int result = s.plugin.FsExecuteFileW(s.window.handle(), remote, verb.data());
        // The refresh entry has to answer with a symlink; anything else ends the run at once with
        // exit code 1.
        if (result != plugin::FS_EXEC_SYMLINK) {
            print("refresh: round " + std::to_string(round) + " gave " + std::to_string(result));
            return 1;
        }
        // By now remote holds what the plugin left there, not necessarily the name of the refresh
        // entry.
        if (HOST_STYLE.relistsAfterSymlink) listFolder(s.plugin, remote);
    }
    print("refresh: " + std::to_string(rounds) + " rounds, " + std::to_string(listed) +
          " entries listed");
    return 0;
}

// Opens one entry and then follows one of three paths: with hangMs above 0 it unloads the plugin
// and watches the module leave; otherwise it lists the named folder at once or waits for the
// refresh message, as HOST_STYLE says.
int commandOpen(Session& s, const WideString& path, unsigned hangMs) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsExecuteFileW), "FsExecuteFileW")) return 1;
    visit(s.plugin, path);
    WCHAR remote[MAX_PATH] = {};
    path.copy(remote, MAX_PATH - 1);
    WideString verb = support::widen("open");
    const int result = s.plugin.FsExecuteFileW(s.window.handle(), remote, verb.data());
    print("open: result " + std::to_string(result));
    // Printed after the call, so a name the plugin wrote over the entry's path shows up here.
    print("remote name: " + narrow(remote));
    if (hangMs > 0) {
        // The host stops handling messages and lets the plugin go: only the plugin's own
        // threads can keep the module in the process now.
        const std::string module = modulePathOf(s.plugin.module);
        s.plugin.unload();
        const long ms = HostWindow::hang([&] { return !moduleLoaded(module); }, hangMs);
        print(ms >= 0 ? "hung host: the module left the process after " + std::to_string(ms) + " ms"
                      : "hung host: the module is still loaded after " + std::to_string(hangMs) +
                            " ms");
        // Nothing below may run after the unload, since it would need the plugin.
        return 0;
    }
    if (HOST_STYLE.relistsAfterSymlink) {
        // As Double Commander: the folder the plugin names is listed afresh at once.
        if (result == plugin::FS_EXEC_SYMLINK)
            print("refresh: listed afresh, " +
                  std::to_string(listFolder(s.plugin, remote).entries.size()) + " entries");
        return 0;
    }
    // Only a refresh command handled during this wait counts; waitForCommand forgets earlier ones.
    const long ms = s.window.waitForCommand(540, 3000);
    print(ms >= 0 ? "refresh: message 1075/540 after " + std::to_string(ms) + " ms"
                  : std::string("refresh: no message within 3 s"));
    return 0;
}

int commandProps(Session& s, const WideString& path, unsigned holdMs) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsExecuteFileW), "FsExecuteFileW")) return 1;
    // The root lies in no folder, so there is nothing to list before it.
    if (path != rootPath()) visit(s.plugin, path);
    const PropertiesView v = showProperties(s.plugin, s.window.handle(), path, holdMs);
    // Without a window only the result is printed, as the other fields describe nothing then.
    if (v.shown) {
        print("window: caption \"" + narrow(v.caption) + "\", class " + narrow(v.className) +
              ", client " + std::to_string(v.clientWidth) + "x" + std::to_string(v.clientHeight) +
              (v.position.empty() ? "" : ", " + v.position));
        std::string traits = v.readOnly ? "read-only" : "editable";
        traits += v.multiLine ? ", multi-line" : ", single-line";
        traits += v.verticalScroll ? ", vertical scroll bar" : "";
        traits += v.horizontalScroll ? ", horizontal scroll bar" : "";
        print("memo: " + traits);
        print(std::string("owner: ") + (v.owner == s.window.handle() ? "the host window" : "none"));
        print(std::string("host window while shown: ") +
              (v.hostEnabledWhileShown ? "enabled" : "disabled"));
        for (const auto& line : v.lines)
            print("| " + narrow(line));
        print(std::string("host window after: ") + (v.hostEnabledAfter ? "enabled" : "disabled"));
    }
    print("properties: result " + std::to_string(v.result));
    return 0;
}

} // namespace talvix::host
