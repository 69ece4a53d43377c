#include "Commands.h"

#include "Output.h"
#include "PeExports.h"
#include "PropertiesProbe.h"

#include "support/WideText.h"

#include <cstdio>
#include <vector>

namespace talvix::host {

namespace {

struct Entry {
    std::wstring name;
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
std::vector<Entry> listFolder(Plugin& p, const std::wstring& path, DWORD* error = nullptr) {
    std::vector<Entry> entries;
    if (!require(reinterpret_cast<void*>(p.FsFindFirstW), "FsFindFirstW")) return entries;
    WIN32_FIND_DATAW fd;
    std::wstring mutablePath = path;
    SetLastError(0);
    HANDLE h = p.FsFindFirstW(mutablePath.data(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        if (error != nullptr) *error = GetLastError();
        return entries;
    }
    do {
        entries.push_back(
            {fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, fd.nFileSizeLow});
    } while (p.FsFindNextW(h, &fd));
    p.FsFindClose(h);
    return entries;
}

std::wstring childPath(const std::wstring& folder, const std::wstring& name) {
    return (folder.empty() || folder.back() != L'\\' ? folder + L"\\" : folder) + name;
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

void printTree(Plugin& p, const std::wstring& folder) {
    for (const Entry& e : listFolder(p, folder)) {
        const std::wstring path = childPath(folder, e.name);
        int result = 0;
        const std::wstring value = valueOf(p, path, &result);
        printWide(path + (e.folder ? L"  folder" : L"  file") + L"  size " +
                  std::to_wstring(e.size) + L"  value \"" + value + L"\"");
        if (e.folder) printTree(p, path);
    }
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

int commandTree(Session& s) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsContentGetValueW), "FsContentGetValueW"))
        return 1;
    print("\\  folder");
    printTree(s.plugin, L"\\");
    return 0;
}

int commandList(Session& s, const std::wstring& path) {
    DWORD error = 0;
    const auto entries = listFolder(s.plugin, path, &error);
    if (entries.empty()) print("empty folder (last error " + std::to_string(error) + ")");
    for (const Entry& e : entries) {
        char size[32];
        std::snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(e.size));
        printWide((e.folder ? L"folder " : L"file   ") + support::widen(size) + L"  " + e.name);
    }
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

int commandGet(Session& s, const std::wstring& path, const std::wstring& file) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsGetFileW), "FsGetFileW")) return 1;
    visit(s.plugin, path);
    std::wstring remote = path, local = file;
    const int result = s.plugin.FsGetFileW(remote.data(), local.data(), 0, nullptr);
    print("get: result " + std::to_string(result));
    return 0;
}

int commandOpen(Session& s, const std::wstring& path) {
    if (!require(reinterpret_cast<void*>(s.plugin.FsExecuteFileW), "FsExecuteFileW")) return 1;
    visit(s.plugin, path);
    wchar_t remote[MAX_PATH] = {};
    path.copy(remote, MAX_PATH - 1);
    const int result =
        s.plugin.FsExecuteFileW(s.window.handle(), remote, const_cast<WCHAR*>(L"open"));
    print("open: result " + std::to_string(result));
    printWide(std::wstring(L"remote name: ") + remote);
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
