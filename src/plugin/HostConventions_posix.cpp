/*
 * Host conventions for Linux: paths are turned to backslashes for the tree, and entries carry a
 * real time.
 */
#include "HostConventions.h"

#include <algorithm>

namespace talvix::plugin {

namespace {
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t FILETIME_OF_1970 = 116444736000000000ull;
} // namespace

const char LINE_END[] = "\n";

void askHostToReread() {}

std::string treePath(const WCHAR* hostPath) {
    std::string path = support::narrow(hostPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

size_t lastNameStart(support::WideStringView hostPath) {
    // Without a separator npos + 1 wraps to 0, the start of the path.
    return hostPath.find_last_of(u"/\\") + 1;
}

FILETIME entryTime(std::chrono::system_clock::time_point treeBuilt) {
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::microseconds>(treeBuilt.time_since_epoch()).count();
    // Microseconds times 10 are 100 ns units. A time before 1970 counts as 1970, since a negative
    // count would wrap when made unsigned.
    const uint64_t t =
        FILETIME_OF_1970 + static_cast<uint64_t>(std::max<int64_t>(since1970, 0)) * 10;
    return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

} // namespace talvix::plugin
