// Signatures of every function the module exports, shared by the module and by callers that
// resolve them by name (the stand-in file manager, the tests).
#pragma once

#include "PLUGIN_Types.h"

// The .def file (Windows) or the version script (Linux) decides what is exported and under which
// undecorated name.
#define TALVIX_EXPORT extern "C"

namespace talvix::plugin {

using FsInitW_t = int(WINAPI*)(int, ProgressProcW, LogProcW, RequestProcW);
using FsFindFirstW_t = HANDLE(WINAPI*)(WCHAR*, WIN32_FIND_DATAW*);
using FsFindNextW_t = BOOL(WINAPI*)(HANDLE, WIN32_FIND_DATAW*);
using FsFindClose_t = int(WINAPI*)(HANDLE);
using FsGetDefRootName_t = void(WINAPI*)(char*, int);
using FsStatusInfoW_t = void(WINAPI*)(WCHAR*, int, int);
using FsGetBackgroundFlags_t = int(WINAPI*)();
using FsExecuteFileW_t = int(WINAPI*)(HWND, WCHAR*, WCHAR*);
using FsGetFileW_t = int(WINAPI*)(WCHAR*, WCHAR*, int, RemoteInfo*);
using FsPutFileW_t = int(WINAPI*)(WCHAR*, WCHAR*, int);
using FsDeleteFileW_t = BOOL(WINAPI*)(WCHAR*);
using FsContentGetSupportedField_t = int(WINAPI*)(int, char*, char*, int);
using FsContentGetValueW_t = int(WINAPI*)(WCHAR*, int, int, void*, int, int);
using FsContentGetDefaultView_t = BOOL(WINAPI*)(char*, char*, char*, char*, int);
using FsContentGetDefaultViewW_t = BOOL(WINAPI*)(WCHAR*, WCHAR*, WCHAR*, WCHAR*, int);

#ifdef _WIN32
using FsExtractCustomIconW_t = int(WINAPI*)(WCHAR*, int, HICON*);
#endif

using FsInit_t = int(WINAPI*)(int, ProgressProcA, LogProcA, RequestProcA);
using FsFindFirst_t = HANDLE(WINAPI*)(char*, WIN32_FIND_DATAA*);
using FsFindNext_t = BOOL(WINAPI*)(HANDLE, WIN32_FIND_DATAA*);
using FsGetFile_t = int(WINAPI*)(char*, char*, int, RemoteInfo*);
using FsPutFile_t = int(WINAPI*)(char*, char*, int);
using FsDeleteFile_t = BOOL(WINAPI*)(char*);
using FsContentGetValue_t = int(WINAPI*)(char*, int, int, void*, int, int);
using FsStatusInfo_t = void(WINAPI*)(char*, int, int);

// Double Commander's extension interface: it hands the plugin its dialog functions in a record
// (see Extension.h). Exported by the Linux module only.
using ExtensionInitialize_t = void (*)(void*);
inline constexpr char EXTENSION_INITIALIZE_NAME[] = "ExtensionInitialize";

// Every function of the plugin interface that the module exports.
inline constexpr const char* INTERFACE_NAMES[] = {
    "FsContentGetDefaultView",
    "FsContentGetDefaultViewW",
    "FsContentGetSupportedField",
    "FsContentGetValue",
    "FsContentGetValueW",
    "FsDeleteFile",
    "FsDeleteFileW",
    "FsExecuteFileW",
    "FsFindClose",
    "FsFindFirst",
    "FsFindFirstW",
    "FsFindNext",
    "FsFindNextW",
    "FsGetBackgroundFlags",
    "FsGetDefRootName",
    "FsGetFile",
    "FsGetFileW",
    "FsInit",
    "FsInitW",
    "FsPutFile",
    "FsPutFileW",
    "FsStatusInfo",
    "FsStatusInfoW",
};

// What only the Windows modules export: icons are resources there.
inline constexpr const char* WINDOWS_INTERFACE_NAMES[] = {
    "FsExtractCustomIconW",
};

} // namespace talvix::plugin
