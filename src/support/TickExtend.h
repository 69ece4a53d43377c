// A 64-bit millisecond count from a 32-bit one that wraps every 49.7 days.
#pragma once

#include <cstdint>

namespace talvix::support {

// The 64-bit count for the 32-bit reading `now`, given the last 64-bit count handed out: the
// high half stays, and goes one up when the low half has wrapped since. Right as long as the
// count is read at least once per wrap.
constexpr uint64_t extendTickCount(uint64_t last, uint32_t now) {
    const uint64_t next = (last & ~uint64_t{0xFFFFFFFF}) | now;
    return next < last ? next + (uint64_t{1} << 32) : next;
}

} // namespace talvix::support
