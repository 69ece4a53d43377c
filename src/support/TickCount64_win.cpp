// Windows only. The toolchain's thread library (every timed wait of std::thread and friends)
// imports GetTickCount64, which Windows has from version 6 on; with that import no binary would
// load on Windows XP or Server 2003. This file defines the import slot itself, so the linker
// takes it instead of kernel32's, and the slot binds the function at its first call, counting
// with GetTickCount where the system lacks it. Linked into every shipped binary as an object.
#include "LateBound.h"
#include "TickExtend.h"

#include <windows.h>

#include <atomic>

namespace {

using TickCount64 = ULONGLONG(WINAPI*)();

std::atomic<ULONGLONG> lastCount{0};

ULONGLONG WINAPI extendedTickCount() {
    ULONGLONG last = lastCount.load();
    for (;;) {
        // Read after `last`: a count handed out meanwhile fails the exchange and reads again.
        const ULONGLONG next = talvix::support::extendTickCount(last, GetTickCount());
        if (lastCount.compare_exchange_weak(last, next)) return next;
    }
}

std::atomic<TickCount64> bound{nullptr};

ULONGLONG WINAPI tickCount64() {
    TickCount64 f = bound.load(std::memory_order_acquire);
    if (f == nullptr) {
        f = talvix::support::lateBound<TickCount64>(L"kernel32.dll", "GetTickCount64");
        if (f == nullptr) f = &extendedTickCount;
        bound.store(f, std::memory_order_release);
    }
    return f();
}

} // namespace

// The name the import library would give the slot.
#ifdef _WIN64
#define TALVIX_TICKCOUNT64_SLOT "__imp_GetTickCount64"
#else
#define TALVIX_TICKCOUNT64_SLOT "__imp__GetTickCount64@0"
#endif
extern "C" {
extern const TickCount64 tickCount64Slot __asm__(TALVIX_TICKCOUNT64_SLOT);
const TickCount64 tickCount64Slot = &tickCount64;
}
