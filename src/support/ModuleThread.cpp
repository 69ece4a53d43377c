/*
 * Starts a thread that owns both its task and a counted reference to this module, handed over in a
 * heap-allocated Start.
 */
#include "ModuleThread.h"
#include "FpuMode.h"

#include <memory>

namespace talvix::support {

namespace {

struct Start {
    std::function<void()> body;
    HMODULE module;
};

DWORD WINAPI trampoline(void* param) {
    HMODULE module = nullptr;
    {
        // FreeLibraryAndExitThread never returns, so this block must end first: it destroys the
        // task and the FPU scope while the module is still loaded.
        const std::unique_ptr<Start> start(static_cast<Start*>(param));
        module = start->module;
        const FpuScope fpu;
        try {
            start->body();
        } catch (...) {
        }
    }
    FreeLibraryAndExitThread(module, 0);
}

} // namespace

HANDLE startModuleThread(std::function<void()> body) {
    HMODULE module = nullptr;
    // Without the unchanged-refcount flag this adds the reference the thread later gives back.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&trampoline), &module))
        return nullptr;
    auto start = std::make_unique<Start>(Start{std::move(body), module});
    HANDLE thread = CreateThread(nullptr, 0, trampoline, start.get(), 0, nullptr);
    if (thread == nullptr) {
        FreeLibrary(module);
        return nullptr;
    }
    start.release(); // the thread owns it now
    return thread;
}

} // namespace talvix::support
