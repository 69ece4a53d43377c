/*
 * Finds the handle of the module this code is linked into and, from its file path, its folder in
 * UTF-8. ownModuleDirectory asks ownModule for the handle, modulePath for the path, and gives an
 * empty string if either fails.
 */
#include "ModulePath.h"
#include "OwnModule_win.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

namespace {

std::wstring modulePath(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        // Doubling from 260, the last try has 33280 characters.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

HMODULE ownModule() {
    HMODULE module = nullptr;
    // The function's own address, passed in place of a name, identifies the module.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ownModule), &module))
        return nullptr;
    return module;
}

std::string ownModuleDirectory() {
    const HMODULE module = ownModule();
    if (module == nullptr) return {};
    const std::wstring path = modulePath(module);
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::string() : narrow(path.substr(0, cut + 1));
}

} // namespace talvix::support
