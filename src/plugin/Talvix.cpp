// The module's main unit: load and unload, FsInitW and the module-level exports.
#include "Barrier.h"
#include "Exports.h"
#include "FindData.h"
#include "HostConventions.h"
#include "HostOperation.h"
#include "LastError.h"
#include "Load.h"
#include "PluginState.h"
#include "TextBuffers.h"

#include "config/ConfigFile.h"
#include "support/NumberFormat.h"

#include <cstring>
#include <mutex>
#include <optional>

namespace talvix::plugin {

PluginState& state() {
    static PluginState s;
    return s;
}

namespace {

constexpr char ROOT_NAME[] = "Talvix";

std::unique_ptr<tree::tdtDriveInfoList> buildTree() {
    const std::string& dir = state().pluginDir;
    const std::string core = dir + config::CORE_PROGRAM;
    try {
        return tree::tdtDriveInfoList::dtGetDriveInfoList(core, config::prepareConfiguration(dir));
    } catch (...) {
        // What the user then sees: the local drive with its command, so that a refresh can
        // try again.
        return tree::tdtDriveInfoList::dtGetDriveInfoList(core, std::string());
    }
}

HANDLE findFirst(const WCHAR* path, WIN32_FIND_DATAW* record) {
    std::memset(record, 0, sizeof *record);
    PluginState& s = state();
    TreeShare t = s.listingHandles.inUse();
    // Held from the build until the listing is open, so that whoever waited here finds the
    // tree built before it instead of running the core again.
    std::unique_lock<std::mutex> building;
    bool built = false;
    if (!t) {
        building = std::unique_lock(s.coreRuns);
        t = s.listingHandles.inUse();
        if (!t) {
            t.builtAt = std::chrono::system_clock::now();
            t.tree = buildTree();
            built = true;
        }
    }
    tree::Cursor cursor;
    tree::TPathLevel level;
    bool isCommand = false;
    // Inside a copy or a search a folder holds only its items (a command entry is always last).
    const bool commands = !insideFileOperation();
    const std::string at = treePath(path);
    if (!(t->gotoPath(cursor, at) || t->gotoAbsentSection(cursor, at)) ||
        !t->findFirst(cursor, level, isCommand) || (isCommand && !commands)) {
        return INVALID_HANDLE_VALUE; // a tree built here is not kept
    }
    fillFindData(*record, tree::tdtDriveInfoList::getCurrentPositionString(cursor),
                 tree::tdtDriveInfoList::getCurrentPositionValue(cursor), level, isCommand,
                 entryTime(t.builtAt), tree::tdtDriveInfoList::getCurrentPositionSize(cursor));
    return s.listingHandles.append(std::move(cursor), std::move(t), built, commands);
}

BOOL findNext(HANDLE handle, WIN32_FIND_DATAW* record) {
    std::memset(record, 0, sizeof *record);
    const std::optional<ListedEntry> e = state().listingHandles.next(handle);
    if (!e) return FALSE;
    fillFindData(*record, e->name, e->value, e->level, e->isCommand, entryTime(e->builtAt),
                 e->size);
    return TRUE;
}

} // namespace

void onLoad(const std::string& moduleDir) {
    state().pluginDir = moduleDir;
    support::loadDefaultNumberFormat();
}

void onUnload() {
    PluginState& s = state();
    s.listingHandles.clear();
    s.pluginDir.clear();
    s.pluginNr = 0;
    s.progressProc = nullptr;
    s.logProc = nullptr;
    s.requestProc = nullptr;
}

} // namespace talvix::plugin

using namespace talvix::plugin;

TALVIX_EXPORT int WINAPI FsInitW(int pluginNr, ProgressProcW progress, LogProcW log,
                                 RequestProcW request) {
    return barrier(0, [&] {
        PluginState& s = state();
        s.pluginNr = pluginNr;
        s.progressProc = progress;
        s.logProc = log;
        s.requestProc = request;
        return 0;
    });
}

TALVIX_EXPORT HANDLE WINAPI FsFindFirstW(WCHAR* path, WIN32_FIND_DATAW* findData) {
    const HANDLE h = barrier(INVALID_HANDLE_VALUE, [&] {
        return findData == nullptr ? INVALID_HANDLE_VALUE : findFirst(path, findData);
    });
    // The host takes this for an empty folder; set here, so that a failure inside says the same.
    if (h == INVALID_HANDLE_VALUE) setLastError(HostError::noMoreFiles);
    return h;
}

TALVIX_EXPORT BOOL WINAPI FsFindNextW(HANDLE handle, WIN32_FIND_DATAW* findData) {
    return barrier(FALSE, [&] { return findData != nullptr && findNext(handle, findData); });
}

TALVIX_EXPORT int WINAPI FsFindClose(HANDLE handle) {
    barrier([&] { state().listingHandles.close(handle); });
    return 0;
}

TALVIX_EXPORT void WINAPI FsGetDefRootName(char* defRootName, int maxlen) {
    barrier([&] { copyToBuffer(defRootName, maxlen, ROOT_NAME); });
}

TALVIX_EXPORT void WINAPI FsStatusInfoW(WCHAR*, int startEnd, int operation) {
    barrier([&] { operationStatus(startEnd, operation); });
}

TALVIX_EXPORT int WINAPI FsGetBackgroundFlags() {
    return barrier(0, [] { return 0; });
}
