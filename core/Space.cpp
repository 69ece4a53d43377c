#include "Space.h"

#include <cmath>

namespace kyr {

void putSpace(Json& volume, unsigned long long total, unsigned long long free,
              unsigned long long available) {
    const unsigned long long used = total >= free ? total - free : 0;
    volume["total"] = total;
    volume["free"] = free;
    volume["available"] = available;
    volume["used"] = used;
    if (total > 0)
        volume["usedPercent"] =
            std::round(static_cast<double>(used) * 1000.0 / static_cast<double>(total)) / 10.0;
    // As df counts it: of the space the user may fill, rounded up to a whole percent.
    if (used + available > 0)
        volume["usedShare"] = static_cast<unsigned long long>(
            std::ceil(static_cast<double>(used) * 100.0 / static_cast<double>(used + available)));
}

} // namespace kyr
