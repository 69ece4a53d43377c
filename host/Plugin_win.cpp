/*
 * Implements the loader functions over LoadLibraryW, GetProcAddress and FreeLibrary, widening
 * paths on the way in and narrowing them on the way out. lastError and loadError both read the
 * thread's last-error code, so loadError must be called before another system call changes it.
 */
#include "Plugin.h"

#include "support/WideText.h"

namespace talvix::host {

const HostStyle HOST_STYLE = {'\\', false};

void* openModule(const std::string& path) {
    return LoadLibraryW(support::widen(path).c_str());
}

void* findExport(void* module, const char* name) {
    // Through void(*)(): FARPROC is not the function's own type.
    return reinterpret_cast<void*>(
        reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(module), name)));
}

void closeModule(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}

std::string modulePathOf(void* module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(static_cast<HMODULE>(module), path, MAX_PATH);
    return support::narrow(path);
}

bool moduleLoaded(const std::string& path) {
    // GetModuleHandleW adds no reference, so there is nothing to release.
    return GetModuleHandleW(support::widen(path).c_str()) != nullptr;
}

int lastError() {
    return static_cast<int>(GetLastError());
}

void setLastError(int code) {
    SetLastError(static_cast<DWORD>(code));
}

std::string loadError() {
    return "error " + std::to_string(GetLastError());
}

} // namespace talvix::host
