/*
 * Finds a module's file path by growing a buffer until the name fits, and cuts it after the last
 * separator for the folder.
 */
#include "ModulePath.h"

namespace talvix::support {

std::wstring modulePath(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A result as long as the buffer means a cut-off name, so only a shorter one is complete.
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring moduleDirectory(HMODULE module) {
    std::wstring path = modulePath(module);
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

} // namespace talvix::support
