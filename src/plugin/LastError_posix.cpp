/*
 * Maps each error to an errno value, which later library calls may overwrite, so set it last
 * before returning.
 */
#include "LastError.h"

#include <cerrno>

namespace talvix::plugin {

void setLastError(HostError error) {
    switch (error) {
    case HostError::noMoreFiles:
        errno = ENOENT;
        break;
    case HostError::invalidFunction:
        errno = ENOSYS;
        break;
    case HostError::notSupported:
        errno = ENOTSUP;
        break;
    }
}

} // namespace talvix::plugin
