// The plugin module as the stand-in file manager sees it: loaded by path, exports resolved by
// name. A missing export stays null and is reported, never called.
#pragma once

#include "plugin/Exports.h"
#include "support/WideText.h"

#include <string>
#include <vector>

namespace talvix::host {

struct Plugin {
    void* module = nullptr;           // HMODULE, or the handle dlopen gave
    std::vector<std::string> missing; // interface names the module does not export

    plugin::FsInitW_t FsInitW = nullptr;
    plugin::FsFindFirstW_t FsFindFirstW = nullptr;
    plugin::FsFindNextW_t FsFindNextW = nullptr;
    plugin::FsFindClose_t FsFindClose = nullptr;
    plugin::FsGetDefRootName_t FsGetDefRootName = nullptr;
    plugin::FsStatusInfoW_t FsStatusInfoW = nullptr;
    plugin::FsGetBackgroundFlags_t FsGetBackgroundFlags = nullptr;
    plugin::FsExecuteFileW_t FsExecuteFileW = nullptr;
    plugin::FsGetFileW_t FsGetFileW = nullptr;
    plugin::FsPutFileW_t FsPutFileW = nullptr;
    plugin::FsDeleteFileW_t FsDeleteFileW = nullptr;
    plugin::FsContentGetSupportedField_t FsContentGetSupportedField = nullptr;
    plugin::FsContentGetValueW_t FsContentGetValueW = nullptr;
    plugin::FsContentGetDefaultView_t FsContentGetDefaultView = nullptr;
    plugin::FsContentGetDefaultViewW_t FsContentGetDefaultViewW = nullptr;
    plugin::FsInit_t FsInit = nullptr;
    plugin::FsFindFirst_t FsFindFirst = nullptr;
    plugin::FsFindNext_t FsFindNext = nullptr;
    plugin::FsGetFile_t FsGetFile = nullptr;
    plugin::FsPutFile_t FsPutFile = nullptr;
    plugin::FsDeleteFile_t FsDeleteFile = nullptr;
    plugin::FsContentGetValue_t FsContentGetValue = nullptr;
    plugin::FsStatusInfo_t FsStatusInfo = nullptr;
#ifdef _WIN32
    plugin::FsExtractCustomIconW_t FsExtractCustomIconW = nullptr;
#endif
    // Double Commander's extension interface; not part of the interface names, so never
    // reported missing.
    plugin::ExtensionInitialize_t ExtensionInitialize = nullptr;

    // False when the module cannot be loaded (loadError() says why).
    bool load(const std::string& path);
    void unload();
};

// How the stand-in plays its host: Total Commander on Windows, Double Commander on Linux.
struct HostStyle {
    char separator;           // between the names of a path: "\" or "/"
    bool relistsAfterSymlink; // lists the folder FS_EXEC_SYMLINK names, instead of waiting for
                              // the plugin's re-read message
};
extern const HostStyle HOST_STYLE;
// The plugin's root as the host names it: the separator alone.
inline support::WideString rootPath() {
    return support::WideString(1, static_cast<support::WideChar>(HOST_STYLE.separator));
}
// The file a loaded module came from, and whether a module of that file is in the process.
std::string modulePathOf(void* module);
bool moduleLoaded(const std::string& path);
// The calling thread's last error: GetLastError, or errno.
int lastError();
void setLastError(int code);

// Why the last load failed, in the system's words.
std::string loadError();

// The platform's loader, for Plugin.
void* openModule(const std::string& path);
void* findExport(void* module, const char* name);
void closeModule(void* module);

} // namespace talvix::host
