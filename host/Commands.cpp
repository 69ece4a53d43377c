#include "Commands.h"

#include "CopyOut.h"
#include "Listing.h"
#include "Output.h"
#include "PeExports.h"
#include "PropertiesProbe.h"

#include "support/WideText.h"

#include <cstdio>
#include <map>
#include <vector>

namespace talvix::host {

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out.empty() ? "none" : out;
}

bool require(const void* fn, const char* name) {
    if (fn == nullptr) print(std::string("error: the module does not export ") + name);
    return fn != nullptr;
}

std::wstring parentOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos || cut == 0 ? L"\\" : path.substr(0, cut);
}

// What the "Value" column shows for a path.
std::wstring valueOf(Plugin& p, const std::wstring& path, int* result) {
    wchar_t buffer[1024] = {};
    std::wstring mutablePath = path;
    *result = p.FsContentGetValueW(mutablePath.data(), 0, 0, buffer, sizeof buffer, 0);
    return buffer;
}

void printTree(Plugin& p, const std::map<std::wstring, const Listing*>& folders,
               const std::wstring& folder) {
    const auto it = folders.find(folder);
    if (it == folders.end()) return;
    for (const Entry& e : it->second->entries) {
        const std::wstring path = childPath(folder, e.name);
        int result = 0;
        const std::wstring value = valueOf(p, path, &result);
        printWide(path + (e.folder ? L"  folder" : L"  file") + L"  size " +
                  std::to_wstring(e.size) + L"  value \"" + value + L"\"");
        if (e.folder) printTree(p, folders, path);
    }
}

void printEntry(const std::wstring& prefix, const Entry& e) {
    char size[32];
    std::snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(e.size));
    printWide(prefix + (e.folder ? L"folder " : L"file   ") + support::widen(size) + L"  " +
              e.name);
}

// The host lists an item's folder before it acts on the item.
void visit(Plugin& p, const std::wstring& path) {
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

int commandTree(Session& s, bool nested) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsContentGetValueW), "FsContentGetValueW") ||
        !require(reinterpret_cast<void*>(s.plugin.FsFindFirstW), "FsFindFirstW"))
        return 1;
    const std::vector<Listing> walked = walkFolders(s.plugin, L"\\", nested);
    std::map<std::wstring, const Listing*> folders;
    for (const Listing& l : walked)
        folders.emplace(l.path, &l);
    print("\\  folder");
    printTree(s.plugin, folders, L"\\");
    return 0;
}

int commandList(Session& s, const std::wstring& path) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsFindFirstW), "FsFindFirstW")) return 1;
    const Listing listing = listFolder(s.plugin, path);
    if (listing.entries.empty())
        print("empty folder (last error " + std::to_string(listing.error) + ")");
    for (const Entry& e : listing.entries)
        printEntry(L"", e);
    return 0;
}

int commandInterleave(Session& s, const std::vector<std::wstring>& paths) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsFindFirstW), "FsFindFirstW")) return 1;
    std::vector<size_t> steps;
    const std::vector<Listing> listings = listInterleaved(s.plugin, paths, &steps);
    for (const Listing& l : listings)
        if (l.entries.empty())
            printWide(l.path + L": empty folder (last error " + std::to_wstring(l.error) + L")");
    std::vector<size_t> taken(listings.size(), 0);
    for (const size_t i : steps)
        printEntry(listings[i].path + L": ", listings[i].entries[taken[i]++]);
    return 0;
}

int commandValue(Session& s, const std::wstring& path) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsContentGetValueW), "FsContentGetValueW"))
        return 1;
    visit(s.plugin, path);
    int result = 0;
    const std::wstring value = valueOf(s.plugin, path, &result);
    printWide(L"value: \"" + value + L"\" (result " + std::to_wstring(result) + L")");
    return 0;
}

int commandGet(Session& s, const std::wstring& path, const std::wstring& file,
               bool overwriteAnswer) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsGetFileW), "FsGetFileW")) return 1;
    visit(s.plugin, path);
    const CopyOut c = copyOut(s.plugin, path, file, overwriteAnswer);
    print("get: result " + std::to_string(c.results.front()));
    if (c.asked) {
        printWide(L"overwrite " + file + L"? " + (overwriteAnswer ? L"yes" : L"no"));
        if (c.results.size() > 1) print("get: result " + std::to_string(c.results.back()));
    }
    return 0;
}

int commandOpen(Session& s, const std::wstring& path, unsigned hangMs) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsExecuteFileW), "FsExecuteFileW")) return 1;
    visit(s.plugin, path);
    wchar_t remote[MAX_PATH] = {};
    path.copy(remote, MAX_PATH - 1);
    const int result =
        s.plugin.FsExecuteFileW(s.window.handle(), remote, const_cast<WCHAR*>(L"open"));
    print("open: result " + std::to_string(result));
    printWide(std::wstring(L"remote name: ") + remote);
    if (hangMs > 0) {
        // The host stops handling messages and lets the plugin go: only the plugin's own
        // threads can keep the module in the process now.
        wchar_t module[MAX_PATH] = {};
        GetModuleFileNameW(s.plugin.module, module, MAX_PATH);
        s.plugin.unload();
        const long ms =
            HostWindow::hang([&] { return GetModuleHandleW(module) == nullptr; }, hangMs);
        print(ms >= 0 ? "hung host: the module left the process after " + std::to_string(ms) + " ms"
                      : "hung host: the module is still loaded after " + std::to_string(hangMs) +
                            " ms");
        return 0;
    }
    const long ms = s.window.waitForCommand(540, 3000);
    print(ms >= 0 ? "refresh: message 1075/540 after " + std::to_string(ms) + " ms"
                  : std::string("refresh: no message within 3 s"));
    return 0;
}

int commandProps(Session& s, const std::wstring& path, unsigned holdMs) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsExecuteFileW), "FsExecuteFileW")) return 1;
    if (path != L"\\") visit(s.plugin, path);
    const PropertiesView v = showProperties(s.plugin, s.window.handle(), path, holdMs);
    if (v.shown) {
        printWide(L"window: caption \"" + v.caption + L"\", class " + v.className + L", client " +
                  std::to_wstring(v.clientWidth) + L"x" + std::to_wstring(v.clientHeight));
        std::string traits = v.readOnly ? "read-only" : "editable";
        traits += v.multiLine ? ", multi-line" : ", single-line";
        traits += v.verticalScroll ? ", vertical scroll bar" : "";
        traits += v.horizontalScroll ? ", horizontal scroll bar" : "";
        print("memo: " + traits);
        print(std::string("owner: ") + (v.owner == s.window.handle() ? "the host window" : "none"));
        print(std::string("host window while shown: ") +
              (v.hostEnabledWhileShown ? "enabled" : "disabled"));
        for (const auto& line : v.lines)
            printWide(L"| " + line);
        print(std::string("host window after: ") + (v.hostEnabledAfter ? "enabled" : "disabled"));
    }
    print("properties: result " + std::to_string(v.result));
    return 0;
}

} // namespace talvix::host
