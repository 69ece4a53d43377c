// The 8-bit entry points. The host uses the wide ones; these only answer that they do not work.
#include "Barrier.h"
#include "Exports.h"
#include "LastError.h"

using namespace talvix::plugin;

namespace {

// The same result serves as the barrier's fallback and as the normal return, so the host gets one
// answer even if setting the error throws.
template <class R> R refuse(HostError error, R result) noexcept {
    return barrier(result, [&] {
        setLastError(error);
        return result;
    });
}

} // namespace

// Reports 0 and keeps none of the callbacks; unlike the refusals below it leaves the last error
// alone.
TALVIX_EXPORT int WINAPI FsInit(int, ProgressProcA, LogProcA, RequestProcA) {
    return barrier(0, [] { return 0; });
}

// Failure here is INVALID_HANDLE_VALUE, not null, as with the Windows find functions.
TALVIX_EXPORT HANDLE WINAPI FsFindFirst(char*, WIN32_FIND_DATAA*) {
    return refuse(HostError::invalidFunction, INVALID_HANDLE_VALUE);
}

TALVIX_EXPORT BOOL WINAPI FsFindNext(HANDLE, WIN32_FIND_DATAA*) {
    return refuse(HostError::invalidFunction, FALSE);
}

TALVIX_EXPORT int WINAPI FsGetFile(char*, char*, int, RemoteInfo*) {
    return refuse(HostError::invalidFunction, FS_FILE_NOTSUPPORTED);
}

TALVIX_EXPORT int WINAPI FsPutFile(char*, char*, int) {
    return refuse(HostError::invalidFunction, FS_FILE_NOTSUPPORTED);
}

TALVIX_EXPORT BOOL WINAPI FsDeleteFile(char*) {
    return refuse(HostError::invalidFunction, FALSE);
}

TALVIX_EXPORT int WINAPI FsContentGetValue(char*, int, int, void*, int, int) {
    return refuse(HostError::invalidFunction, ft_nosuchfield);
}

// With no result to return, the error is the only answer, hence the barrier form without a
// fallback.
TALVIX_EXPORT void WINAPI FsStatusInfo(char*, int, int) {
    barrier([] { setLastError(HostError::notSupported); });
}
