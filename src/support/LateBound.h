// Windows only: a system function newer than the oldest Windows we load on, bound at run time
// so that it never stands in the import table.
#pragma once

#include <windows.h>

namespace talvix::support {

// The function `name` of the system DLL `module` (already loaded in every process, such as
// kernel32.dll), or nullptr where this Windows lacks it. Callers keep the result in a static
// and fall back when it is null. F is the function's pointer type: decltype(&Name) names it
// without importing it.
template <class F> F lateBound(const wchar_t* module, const char* name) noexcept {
    const HMODULE m = GetModuleHandleW(module);
    if (m == nullptr) return nullptr;
    // Through void(*)(): GetProcAddress's FARPROC is not the function's own type.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

} // namespace talvix::support
