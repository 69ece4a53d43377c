/*
 * Silences error boxes for the thread where kernel32 offers that, otherwise for the process; only
 * the thread's mode is put back.
 */
#include "windows/ErrorMode.h"

#include "support/LateBound.h"

namespace kyr {

namespace {

constexpr UINT QUIET = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

using SetThreadErrorModeFn = decltype(&SetThreadErrorMode);

SetThreadErrorModeFn setThreadErrorMode() {
    static const SetThreadErrorModeFn f =
        talvix::support::lateBound<SetThreadErrorModeFn>(L"kernel32.dll", "SetThreadErrorMode");
    return f;
}

} // namespace

QuietErrorMode::QuietErrorMode() {
    if (const auto f = setThreadErrorMode(); f != nullptr && f(QUIET, &old_)) {
        own_ = true;
        return;
    }
    // SetErrorMode replaces the whole mode: keep the flags that were already set.
    static const bool processQuiet = [] {
        // The inner call returns the old flags, the outer one adds them again: an old mode of
        // 0x0002 ends as 0x8003.
        SetErrorMode(SetErrorMode(QUIET) | QUIET);
        return true;
    }();
    (void)processQuiet;
}

QuietErrorMode::~QuietErrorMode() {
    if (own_) setThreadErrorMode()(old_, nullptr);
}

} // namespace kyr
