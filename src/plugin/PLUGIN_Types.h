// Our own declarations of the file-system plugin interface: records, constants, callbacks.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "WinTypes_posix.h"
#endif

namespace talvix::plugin {

// Results of FsExecuteFileW.
constexpr int FS_EXEC_OK = 0;
constexpr int FS_EXEC_ERROR = 1;
constexpr int FS_EXEC_YOURSELF = -1;
constexpr int FS_EXEC_SYMLINK = -2;

// Results of the file operations.
constexpr int FS_FILE_OK = 0;
constexpr int FS_FILE_EXISTS = 1; // the host then asks, and calls again with the overwrite flag
constexpr int FS_FILE_NOTFOUND = 2;
constexpr int FS_FILE_WRITEERROR = 4;
constexpr int FS_FILE_NOTSUPPORTED = 6;

// Copy flags of FsGetFileW.
constexpr int FS_COPYFLAGS_OVERWRITE = 1;

// Request types of the request callback.
constexpr int RT_Other = 0;
constexpr int RT_MsgOK = 8;

// Content field types and results.
constexpr int ft_nomorefields = 0;
constexpr int ft_stringw = 11;
constexpr int ft_nosuchfield = -1;
constexpr int ft_fieldempty = -3;

// FsStatusInfoW: the start or the end of an operation, and the operations that walk folders
// for their files.
constexpr int FS_STATUS_START = 0;
constexpr int FS_STATUS_END = 1;
constexpr int FS_STATUS_OP_LIST = 1;
constexpr int FS_STATUS_OP_GET_SINGLE = 2;
constexpr int FS_STATUS_OP_GET_MULTI = 3;
constexpr int FS_STATUS_OP_SEARCH = 13;
constexpr int FS_STATUS_OP_SEARCH_TEXT = 14;
constexpr int FS_STATUS_OP_SYNC_SEARCH = 15;
constexpr int FS_STATUS_OP_SYNC_GET = 16;
constexpr int FS_STATUS_OP_GET_MULTI_THREAD = 19;

// The host's message for running one of its commands, and the command that re-reads the
// source panel.
constexpr UINT HOST_COMMAND_MESSAGE = WM_USER + 51;
constexpr WPARAM HOST_CMD_REREAD_SOURCE = 540;
constexpr wchar_t HOST_MAIN_WINDOW_CLASS[] = L"TTOTAL_CMD";

// The find record's marker for an unknown time.
constexpr DWORD UNKNOWN_TIME_LOW = 0xFFFFFFFEu;
constexpr DWORD UNKNOWN_TIME_HIGH = 0xFFFFFFFFu;

struct RemoteInfo {
    DWORD SizeLow;
    DWORD SizeHigh;
    FILETIME LastWriteTime;
    int Attr;
};

using ProgressProcW = int(WINAPI*)(int pluginNr, WCHAR* sourceName, WCHAR* targetName,
                                   int percentDone);
using LogProcW = void(WINAPI*)(int pluginNr, int msgType, WCHAR* logString);
using RequestProcW = BOOL(WINAPI*)(int pluginNr, int requestType, WCHAR* customTitle,
                                   WCHAR* customText, WCHAR* returnedText, int maxlen);

using ProgressProcA = int(WINAPI*)(int pluginNr, char* sourceName, char* targetName,
                                   int percentDone);
using LogProcA = void(WINAPI*)(int pluginNr, int msgType, char* logString);
using RequestProcA = BOOL(WINAPI*)(int pluginNr, int requestType, char* customTitle,
                                   char* customText, char* returnedText, int maxlen);

} // namespace talvix::plugin
