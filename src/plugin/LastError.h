// The error code a failed call leaves for the host: the thread's last-error value on Windows,
// errno elsewhere.
#pragma once

namespace talvix::plugin {

enum class HostError {
    noMoreFiles,     // an empty or unknown folder
    invalidFunction, // an entry point that does not work
    notSupported,
};

void setLastError(HostError error);

} // namespace talvix::plugin
