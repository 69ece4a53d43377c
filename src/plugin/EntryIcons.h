// Which of the module's icons an entry gets: one per kind of entry, and for a disk one per
// health verdict. The names are those of the icon resources in the Windows modules.
#pragma once

#include "tree/DataStorage.h"

#include <string>

namespace talvix::plugin {

inline constexpr const char* ICON_NAMES[] = {
    "DRIVE", "SECTION", "ITEM", "UPDATE", "DISK_GOOD", "DISK_CAUTION", "DISK_BAD", "DISK_UNKNOWN"};

// The icon of the entry at path (a tree path, "\" between the names), or null for the root
// and for paths that name no entry: the host's own icon then.
const char* entryIcon(const tree::tdtDriveInfoList& t, const std::string& path);

} // namespace talvix::plugin
