// The plugin module as the stand-in file manager sees it: loaded by path, exports resolved by
// name. A missing export stays null and is reported, never called.
#pragma once

#include "plugin/Exports.h"

#include <string>
#include <vector>

namespace talvix::host {

struct Plugin {
    HMODULE module = nullptr;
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
    plugin::FsInit_t FsInit = nullptr;
    plugin::FsFindFirst_t FsFindFirst = nullptr;
    plugin::FsFindNext_t FsFindNext = nullptr;
    plugin::FsGetFile_t FsGetFile = nullptr;
    plugin::FsPutFile_t FsPutFile = nullptr;
    plugin::FsDeleteFile_t FsDeleteFile = nullptr;
    plugin::FsContentGetValue_t FsContentGetValue = nullptr;
    plugin::FsStatusInfo_t FsStatusInfo = nullptr;

    // False when the module cannot be loaded.
    bool load(const std::wstring& path);
    void unload();
};

} // namespace talvix::host
