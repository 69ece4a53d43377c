#include "EntryIcons.h"

namespace talvix::plugin {

const char* entryIcon(const tree::tdtDriveInfoList& t, const std::string& path) {
    using Kind = tree::tdtDriveInfoList::EntryKind;
    switch (t.entryKind(path)) {
    case Kind::Drive:
        return "DRIVE";
    case Kind::Section:
        return "SECTION";
    case Kind::Command:
        return "UPDATE";
    case Kind::Item: {
        const tree::TdtSectionValues* item = t.findItem(path);
        if (item == nullptr || item->verdict.empty()) return "ITEM";
        if (item->verdict == "good") return "DISK_GOOD";
        if (item->verdict == "caution") return "DISK_CAUTION";
        if (item->verdict == "bad") return "DISK_BAD";
        return "DISK_UNKNOWN";
    }
    case Kind::None:
        break;
    }
    return nullptr;
}

} // namespace talvix::plugin
