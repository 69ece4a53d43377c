/*
 * Picks an entry's icon number from the kind the tree reports for its path; an item's health
 * verdict then selects among the disk icons.
 */
#include "EntryIcons.h"

namespace talvix::plugin {

int entryIcon(const tree::tdtDriveInfoList& t, const std::string& path) {
    using Kind = tree::tdtDriveInfoList::EntryKind;
    switch (t.entryKind(path)) {
    case Kind::Drive:
        return TALVIX_ICON_DRIVE;
    case Kind::Section:
        return TALVIX_ICON_SECTION;
    case Kind::Command:
        return TALVIX_ICON_UPDATE;
    case Kind::Item: {
        const tree::TdtSectionValues* item = t.findItem(path);
        if (item == nullptr || item->verdict.empty()) return TALVIX_ICON_ITEM;
        if (item->verdict == "good") return TALVIX_ICON_DISK_GOOD;
        if (item->verdict == "caution") return TALVIX_ICON_DISK_CAUTION;
        if (item->verdict == "bad") return TALVIX_ICON_DISK_BAD;
        // Any other non-empty verdict lands here, even "Good", since the comparisons are
        // case-sensitive.
        return TALVIX_ICON_DISK_UNKNOWN;
    }
    case Kind::None:
        break;
    }
    return 0;
}

} // namespace talvix::plugin
