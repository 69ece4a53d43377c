// Which of the module's icons an entry gets: one per kind of entry, and for a disk one per
// health verdict. The numbers are those of the icon resources in the Windows modules.
#pragma once

#include "IconIds.h"
#include "tree/DataStorage.h"

#include <string>

namespace talvix::plugin {

struct EntryIconName {
    int id;
    const char* name;
};

// Every entry icon with a name for people (the stand-in and the tests show these).
inline constexpr EntryIconName ENTRY_ICONS[] = {
    {TALVIX_ICON_DRIVE, "DRIVE"},         {TALVIX_ICON_SECTION, "SECTION"},
    {TALVIX_ICON_ITEM, "ITEM"},           {TALVIX_ICON_UPDATE, "UPDATE"},
    {TALVIX_ICON_DISK_GOOD, "DISK_GOOD"}, {TALVIX_ICON_DISK_CAUTION, "DISK_CAUTION"},
    {TALVIX_ICON_DISK_BAD, "DISK_BAD"},   {TALVIX_ICON_DISK_UNKNOWN, "DISK_UNKNOWN"}};

// The icon of the entry at path (a tree path, "\" between the names), or 0 for the root and
// for paths that name no entry: the host's own icon then.
int entryIcon(const tree::tdtDriveInfoList& t, const std::string& path);

} // namespace talvix::plugin
