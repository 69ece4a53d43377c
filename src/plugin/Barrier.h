// Every export runs its body through a barrier: no exception of ours reaches the host.
#pragma once

#include <utility>

namespace talvix::plugin {

template <class R, class F> R barrier(R onFailure, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return onFailure;
    }
}

template <class F> void barrier(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

} // namespace talvix::plugin
