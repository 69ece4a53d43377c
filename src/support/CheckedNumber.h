// Every narrowing of a floating-point or wide figure to a narrower integer: a figure the
// integer cannot hold (NaN, an infinity, one past its range) gives none, never a wrapped or
// undefined value.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvix::support {

// A floating-point figure is cut toward zero, as a cast cuts it; round it first for the
// nearest.
template <class Int, class From> constexpr std::optional<Int> checkedInteger(From value) {
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
    if constexpr (std::is_floating_point_v<From>) {
        // Both ends as exact figures of From: the least a power of two or 0, the end past the
        // greatest a power of two.
        constexpr From least = static_cast<From>(std::numeric_limits<Int>::min());
        constexpr From past = static_cast<From>(std::numeric_limits<Int>::max() / 2 + 1) * 2;
        const From whole = std::trunc(value);
        if (!(whole >= least && whole < past)) return std::nullopt; // NaN fails both
        return static_cast<Int>(whole);
    } else {
        static_assert(std::is_integral_v<From>);
        if (!std::in_range<Int>(value)) return std::nullopt;
        return static_cast<Int>(value);
    }
}

} // namespace talvix::support
