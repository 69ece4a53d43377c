// A volume's space as every core reports it.
#pragma once

#include "run/Json.h"

namespace kyr {

// Adds total, free, available (to this user), used and reserved (free but not available)
// bytes, usedPercent of the total to one decimal (left out when the total is 0), and usedShare
// as df counts it.
void putSpace(Json& volume, unsigned long long total, unsigned long long free,
              unsigned long long available);

} // namespace kyr
