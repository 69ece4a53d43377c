// The module's main unit: load and unload, FsInitW and the module-level exports.
#include "Barrier.h"
#include "Exports.h"
#include "FindData.h"
#include "HostConventions.h"
#include "LastError.h"
#include "Load.h"
#include "PluginState.h"
#include "TextBuffers.h"

#include "config/ConfigFile.h"
#include "support/NumberFormat.h"

#include <cstring>

namespace talvix::plugin {

PluginState& state() {
    static PluginState s;
    return s;
}

namespace {

constexpr char ROOT_NAME[] = "Talvix";

std::unique_ptr<tree::tdtDriveInfoList> buildTree() {
    const std::string& dir = state().pluginDir;
    const std::string core = dir + CORE_PROGRAM;
    try {
        return tree::tdtDriveInfoList::dtGetDriveInfoList(core, config::prepareConfiguration(dir));
    } catch (...) {
        // What the user then sees: the local drive with its command, so that a refresh can
        // try again.
        return tree::tdtDriveInfoList::dtGetDriveInfoList(core, std::string());
    }
}

// The record of the entry the cursor stands on.
void fillEntry(WIN32_FIND_DATAW& record, const tree::Cursor& cursor, tree::TPathLevel level,
               bool isCommand, std::chrono::system_clock::time_point builtAt) {
    fillFindData(record, tree::tdtDriveInfoList::getCurrentPositionString(cursor),
                 tree::tdtDriveInfoList::getCurrentPositionValue(cursor), level, isCommand,
                 entryTime(builtAt), tree::tdtDriveInfoList::getCurrentPositionSize(cursor));
}

HANDLE findFirst(const WCHAR* path, WIN32_FIND_DATAW* record) {
    std::memset(record, 0, sizeof *record);
    ListingHandles& handles = state().listingHandles;
    std::unique_ptr<tree::tdtDriveInfoList> built;
    tree::tdtDriveInfoList* t = handles.inUse();
    std::chrono::system_clock::time_point builtAt = handles.builtAt();
    if (t == nullptr) {
        builtAt = std::chrono::system_clock::now();
        built = buildTree();
        t = built.get();
    }
    tree::Cursor cursor;
    tree::TPathLevel level;
    bool isCommand = false;
    if (!t->gotoPath(cursor, treePath(path)) || !t->findFirst(cursor, level, isCommand)) {
        return INVALID_HANDLE_VALUE; // a tree built here is not kept
    }
    fillEntry(*record, cursor, level, isCommand, builtAt);
    return handles.append(std::move(cursor), std::move(built), builtAt);
}

BOOL findNext(HANDLE handle, WIN32_FIND_DATAW* record) {
    std::memset(record, 0, sizeof *record);
    ListingHandles& handles = state().listingHandles;
    tree::Cursor* cursor = handles.find(handle);
    if (cursor == nullptr) return FALSE;
    tree::TPathLevel level;
    bool isCommand = false;
    if (!handles.inUse()->findNext(*cursor, level, isCommand)) return FALSE;
    fillEntry(*record, *cursor, level, isCommand, handles.builtAt());
    return TRUE;
}

} // namespace

void onLoad(const std::string& moduleDir) {
    state().pluginDir = moduleDir;
    support::loadDefaultNumberFormat();
}

void onUnload() {
    state() = PluginState{};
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

TALVIX_EXPORT void WINAPI FsStatusInfoW(WCHAR*, int, int) {
    barrier([] {});
}

TALVIX_EXPORT int WINAPI FsGetBackgroundFlags() {
    return barrier(0, [] { return 0; });
}
