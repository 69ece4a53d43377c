#include "IconProbe.h"

#include "support/WideText.h"

#include <vector>

namespace talvix::host {

namespace {

BOOL CALLBACK addName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
    if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::wstring>*>(list)->push_back(name);
    return TRUE;
}

// The names of the module's icon resources (icon groups).
std::vector<std::wstring> iconNames(HMODULE module) {
    std::vector<std::wstring> names;
    EnumResourceNamesW(module, RT_GROUP_ICON, addName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

} // namespace

bool extractIcon(Plugin& p, const support::WideString& path, bool small, IconAnswer& answer) {
    if (p.FsExtractCustomIconW == nullptr) return false;
    WCHAR remote[MAX_PATH] = {};
    path.copy(remote, MAX_PATH - 1);
    HICON icon = nullptr;
    answer.result = p.FsExtractCustomIconW(remote, small ? plugin::FS_ICONFLAG_SMALL : 0, &icon);
    answer.name.clear();
    if (icon == nullptr) return true;
    const auto module = static_cast<HMODULE>(p.module);
    const int size = small ? 16 : 32;
    // A shared icon is the same handle for every load of the same resource and size.
    for (const std::wstring& name : iconNames(module))
        if (LoadImageW(module, name.c_str(), IMAGE_ICON, size, size, LR_SHARED) == icon)
            answer.name = support::narrow(name);
    if (answer.name.empty()) answer.name = "(not one of the module's icons)";
    return true;
}

} // namespace talvix::host
