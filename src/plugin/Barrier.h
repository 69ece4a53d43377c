// Every export runs its body through a barrier: no exception of ours reaches the host, and our
// floating-point work neither traps in a host that unmasks the exceptions nor changes its mode.
#pragma once

#include "support/FpuMode.h"

#include <utility>

namespace talvix::plugin {

template <class R, class F> R barrier(R onFailure, F&& body) noexcept {
    const support::FpuScope fpu;
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return onFailure;
    }
}

template <class F> void barrier(F&& body) noexcept {
    const support::FpuScope fpu;
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

} // namespace talvix::plugin
