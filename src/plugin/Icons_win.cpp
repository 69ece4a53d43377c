// FsExtractCustomIconW: the module's own icons for its entries (EntryIcons.h).
#include "Barrier.h"
#include "EntryIcons.h"
#include "Exports.h"
#include "HostConventions.h"
#include "PluginState.h"

#include "support/OwnModule_win.h"

using namespace talvix;
using namespace talvix::plugin;

namespace {

int extractIcon(const WCHAR* remoteName, int extractFlags, HICON* theIcon) {
    if (remoteName == nullptr || theIcon == nullptr) return FS_ICON_USEDEFAULT;
    const TreeShare t = treeInUse();
    if (!t) return FS_ICON_USEDEFAULT;
    const int id = entryIcon(*t, treePath(remoteName));
    if (id == 0) return FS_ICON_USEDEFAULT;
    const int size = (extractFlags & FS_ICONFLAG_SMALL) != 0 ? 16 : 32;
    // Shared: the system keeps one copy per size, and the host must not destroy it.
    const auto icon = static_cast<HICON>(
        LoadImageW(support::ownModule(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED));
    if (icon == nullptr) return FS_ICON_USEDEFAULT;
    *theIcon = icon;
    return FS_ICON_EXTRACTED;
}

} // namespace

TALVIX_EXPORT int WINAPI FsExtractCustomIconW(WCHAR* remoteName, int extractFlags, HICON* theIcon) {
    return barrier(FS_ICON_USEDEFAULT,
                   [&] { return extractIcon(remoteName, extractFlags, theIcon); });
}
