/*
 * Host conventions for Windows: paths already use backslashes, and the panel re-read runs on a
 * thread of its own.
 */
#include "HostConventions.h"
#include "RefreshThread.h"

namespace talvix::plugin {

const char LINE_END[] = "\r\n";

void askHostToReread() {
    TUpdateThread refresh;
    // Set before Start, which hands the thread a copy of this object.
    refresh.delay = 1500;
    refresh.Start();
}

std::string treePath(const WCHAR* hostPath) {
    return support::narrow(hostPath);
}

size_t lastNameStart(support::WideStringView hostPath) {
    return hostPath.find_last_of(L'\\') + 1;
}

FILETIME entryTime(std::chrono::system_clock::time_point) {
    return {UNKNOWN_TIME_LOW, UNKNOWN_TIME_HIGH};
}

} // namespace talvix::plugin
