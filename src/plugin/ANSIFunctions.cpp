// The 8-bit entry points. The host uses the wide ones; these only answer that they do not work.
#include "Exports.h"

using namespace talvix::plugin;

namespace {

template <class R> R refuse(DWORD error, R result) {
    SetLastError(error);
    return result;
}

} // namespace

TALVIX_EXPORT int WINAPI FsInit(int, ProgressProcA, LogProcA, RequestProcA) {
    return 0;
}

TALVIX_EXPORT HANDLE WINAPI FsFindFirst(char*, WIN32_FIND_DATAA*) {
    return refuse(ERROR_INVALID_FUNCTION, INVALID_HANDLE_VALUE);
}

TALVIX_EXPORT BOOL WINAPI FsFindNext(HANDLE, WIN32_FIND_DATAA*) {
    return refuse(ERROR_INVALID_FUNCTION, FALSE);
}

TALVIX_EXPORT int WINAPI FsGetFile(char*, char*, int, RemoteInfo*) {
    return refuse(ERROR_INVALID_FUNCTION, FS_FILE_NOTSUPPORTED);
}

TALVIX_EXPORT int WINAPI FsPutFile(char*, char*, int) {
    return refuse(ERROR_INVALID_FUNCTION, FS_FILE_NOTSUPPORTED);
}

TALVIX_EXPORT BOOL WINAPI FsDeleteFile(char*) {
    return refuse(ERROR_INVALID_FUNCTION, FALSE);
}

TALVIX_EXPORT int WINAPI FsContentGetValue(char*, int, int, void*, int, int) {
    return refuse(ERROR_INVALID_FUNCTION, ft_nosuchfield);
}

TALVIX_EXPORT void WINAPI FsStatusInfo(char*, int, int) {
    SetLastError(ERROR_NOT_SUPPORTED);
}
