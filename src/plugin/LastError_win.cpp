/*
 * Maps each error to a Windows last-error code, which later system calls may overwrite, so set it
 * last before returning.
 */
#include "LastError.h"

#include <windows.h>

namespace talvix::plugin {

void setLastError(HostError error) {
    switch (error) {
    case HostError::noMoreFiles:
        SetLastError(ERROR_NO_MORE_FILES);
        break;
    case HostError::invalidFunction:
        SetLastError(ERROR_INVALID_FUNCTION);
        break;
    case HostError::notSupported:
        SetLastError(ERROR_NOT_SUPPORTED);
        break;
    }
}

} // namespace talvix::plugin
