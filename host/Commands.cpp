#include "Commands.h"

#include "Output.h"
#include "ModuleExports.h"
#include "PropertiesProbe.h"

#include "support/WideText.h"

#include <cstdio>
#include <vector>

namespace talvix::host {

namespace {

using support::WideString;

struct Entry {
    WideString name;
    bool folder;
    DWORD size;
};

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

// One folder's entries, as the file manager lists it: FsFindFirstW, FsFindNextW, FsFindClose.
std::vector<Entry> listFolder(Plugin& p, const WideString& path, int* error = nullptr) {
    std::vector<Entry> entries;
    if (!require(reinterpret_cast<void*>(p.FsFindFirstW), "FsFindFirstW")) return entries;
    WIN32_FIND_DATAW fd;
    WideString mutablePath = path;
    setLastError(0);
    HANDLE h = p.FsFindFirstW(mutablePath.data(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        if (error != nullptr) *error = lastError();
        return entries;
    }
    do {
        entries.push_back(
            {fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, fd.nFileSizeLow});
    } while (p.FsFindNextW(h, &fd));
    p.FsFindClose(h);
    return entries;
}

WideString childPath(const WideString& folder, const WideString& name) {
    const WideString separator = rootPath();
    return (folder.empty() || folder.back() != separator[0] ? folder + separator : folder) + name;
}

WideString parentOf(const WideString& path) {
    const size_t cut = path.find_last_of(HOST_STYLE.separator);
    return cut == WideString::npos || cut == 0 ? rootPath() : path.substr(0, cut);
}

// What the "Value" column shows for a path.
WideString valueOf(Plugin& p, const WideString& path, int* result) {
    WCHAR buffer[1024] = {};
    WideString mutablePath = path;
    *result = p.FsContentGetValueW(mutablePath.data(), 0, 0, buffer, sizeof buffer, 0);
    return buffer;
}

void printTree(Plugin& p, const WideString& folder) {
    for (const Entry& e : listFolder(p, folder)) {
        const WideString path = childPath(folder, e.name);
        int result = 0;
        const WideString value = valueOf(p, path, &result);
        print(support::narrow(path) + (e.folder ? "  folder" : "  file") + "  size " +
              std::to_string(e.size) + "  value \"" + support::narrow(value) + "\"");
        if (e.folder) printTree(p, path);
    }
}

// The host lists an item's folder before it acts on the item.
void visit(Plugin& p, const WideString& path) {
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

int commandTree(Session& s) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsContentGetValueW), "FsContentGetValueW"))
        return 1;
    print(support::narrow(rootPath()) + "  folder");
    printTree(s.plugin, rootPath());
    return 0;
}

int commandList(Session& s, const WideString& path) {
    int error = 0;
    const auto entries = listFolder(s.plugin, path, &error);
    if (entries.empty()) print("empty folder (last error " + std::to_string(error) + ")");
    for (const Entry& e : entries) {
        char size[32];
        std::snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(e.size));
        print((e.folder ? "folder " : "file   ") + std::string(size) + "  " +
              support::narrow(e.name));
    }
    return 0;
}

int commandValue(Session& s, const WideString& path) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsContentGetValueW), "FsContentGetValueW"))
        return 1;
    visit(s.plugin, path);
    int result = 0;
    const WideString value = valueOf(s.plugin, path, &result);
    print("value: \"" + support::narrow(value) + "\" (result " + std::to_string(result) + ")");
    return 0;
}

int commandGet(Session& s, const WideString& path, const WideString& file) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsGetFileW), "FsGetFileW")) return 1;
    visit(s.plugin, path);
    WideString remote = path, local = file;
    const int result = s.plugin.FsGetFileW(remote.data(), local.data(), 0, nullptr);
    print("get: result " + std::to_string(result));
    return 0;
}

int commandOpen(Session& s, const WideString& path) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsExecuteFileW), "FsExecuteFileW")) return 1;
    visit(s.plugin, path);
    WCHAR remote[MAX_PATH] = {};
    path.copy(remote, MAX_PATH - 1);
    WideString verb = support::widen("open");
    const int result = s.plugin.FsExecuteFileW(s.window.handle(), remote, verb.data());
    print("open: result " + std::to_string(result));
    print("remote name: " + support::narrow(remote));
    if (HOST_STYLE.relistsAfterSymlink) {
        // As Double Commander: the folder the plugin names is listed afresh at once.
        if (result == plugin::FS_EXEC_SYMLINK)
            print("refresh: listed afresh, " + std::to_string(listFolder(s.plugin, remote).size()) +
                  " entries");
        return 0;
    }
    const long ms = s.window.waitForCommand(540, 3000);
    print(ms >= 0 ? "refresh: message 1075/540 after " + std::to_string(ms) + " ms"
                  : std::string("refresh: no message within 3 s"));
    return 0;
}

int commandProps(Session& s, const WideString& path, unsigned holdMs) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsExecuteFileW), "FsExecuteFileW")) return 1;
    if (path != rootPath()) visit(s.plugin, path);
    const PropertiesView v = showProperties(s.plugin, s.window.handle(), path, holdMs);
    if (v.shown) {
        print("window: caption \"" + support::narrow(v.caption) + "\", class " +
              support::narrow(v.className) + ", client " + std::to_string(v.clientWidth) + "x" +
              std::to_string(v.clientHeight) + (v.position.empty() ? "" : ", " + v.position));
        std::string traits = v.readOnly ? "read-only" : "editable";
        traits += v.multiLine ? ", multi-line" : ", single-line";
        traits += v.verticalScroll ? ", vertical scroll bar" : "";
        traits += v.horizontalScroll ? ", horizontal scroll bar" : "";
        print("memo: " + traits);
        print(std::string("host window while shown: ") +
              (v.hostEnabledWhileShown ? "enabled" : "disabled"));
        for (const auto& line : v.lines)
            print("| " + support::narrow(line));
        print(std::string("host window after: ") + (v.hostEnabledAfter ? "enabled" : "disabled"));
    }
    print("properties: result " + std::to_string(v.result));
    return 0;
}

} // namespace talvix::host
