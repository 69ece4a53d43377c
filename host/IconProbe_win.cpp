/*
 * Asks the plugin for an entry's icon and names it by comparing handles: each icon group of the
 * module is loaded as a shared icon at the same size until one equals the handle received.
 */
#include "IconProbe.h"

#include "plugin/EntryIcons.h"

#include <string>
#include <vector>

namespace talvix::host {

namespace {

// Resources named by text are skipped; only numbered ones can be matched. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK addId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<WORD>*>(list)->push_back(
            LOWORD(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

// The numbers of the module's icon resources (icon groups).
std::vector<WORD> iconIds(HMODULE module) {
    std::vector<WORD> ids;
    EnumResourceNamesW(module, RT_GROUP_ICON, addId, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

// A number missing from the table is still reported, 7 as "#7".
std::string iconName(WORD id) {
    for (const plugin::EntryIconName& icon : plugin::ENTRY_ICONS)
        if (icon.id == id) return icon.name;
    return "#" + std::to_string(id);
}

} // namespace

bool extractIcon(Plugin& p, const support::WideString& path, bool small, IconAnswer& answer) {
    if (p.FsExtractCustomIconW == nullptr) return false;
    WCHAR remote[MAX_PATH] = {};
    path.copy(remote, MAX_PATH - 1);
    HICON icon = nullptr;
    answer.result = p.FsExtractCustomIconW(remote, small ? plugin::FS_ICONFLAG_SMALL : 0, &icon);
    answer.name.clear();
    // No icon is a valid answer: the result is set and the name stays empty.
    if (icon == nullptr) return true;
    const auto module = static_cast<HMODULE>(p.module);
    // Must fit the size the plugin loaded, or the shared handles differ.
    const int size = small ? 16 : 32;
    // A shared icon is the same handle for every load of the same resource and size.
    for (const WORD id : iconIds(module))
        if (LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED) == icon)
            answer.name = iconName(id);
    if (answer.name.empty()) answer.name = "(not one of the module's icons)";
    return true;
}

} // namespace talvix::host
