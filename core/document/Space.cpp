#include "document/Space.h"

#include <climits>
#include <cmath>

namespace kyr {

void putSpace(Json& volume, unsigned long long total, unsigned long long free,
              unsigned long long available) {
    const unsigned long long used = total >= free ? total - free : 0;
    volume[members::total] = total;
    volume[members::free] = free;
    volume[members::available] = available;
    volume[members::used] = used;
    // What is free yet not the user's to fill: on Linux the blocks kept for root, on Windows
    // what a quota holds back. The gap between the size and used + available.
    volume[members::reserved] = free >= available ? free - available : 0;
    if (total > 0)
        volume[members::usedPercent] =
            std::round(static_cast<double>(used) * 1000.0 / static_cast<double>(total)) / 10.0;
    // As df counts it: of the space the user may fill, rounded up to a whole percent. In whole
    // numbers, as df does: a double's quotient loses the remainder on volumes of 256 TiB and
    // more. Only beyond 184 PB used, where the product no longer fits, a double it is.
    const unsigned long long fillable = used + available;
    if (fillable > 0) {
        if (used <= ULLONG_MAX / 100)
            volume[members::usedShare] =
                used * 100 / fillable + (used * 100 % fillable != 0 ? 1 : 0);
        else
            volume[members::usedShare] = static_cast<unsigned long long>(
                std::ceil(static_cast<double>(used) * 100.0 / static_cast<double>(fillable)));
    }
}

} // namespace kyr
