// A volume's figures as both cores report them.
#include "document/Space.h"

#include <gtest/gtest.h>

namespace {

unsigned long long usedShare(unsigned long long total, unsigned long long free,
                             unsigned long long available) {
    kyr::Json volume = kyr::Json::object();
    kyr::putSpace(volume, total, free, available);
    return volume.at("usedShare").get<unsigned long long>();
}

// df's Use%: used of used + available, rounded up, in whole numbers. A share just above a
// whole percent stays above it on a volume of any size, where a double's quotient would round
// it down to the whole.
TEST(VolumeSpace, UsedShareAsDfCountsOnEveryVolumeSize) {
    const struct {
        unsigned long long total, free, available, share;
    } cases[] = {
        {1000, 250, 200, 79},  // 750 of 950
        {1000, 0, 0, 100},     // full
        {1000, 1000, 1000, 0}, // empty
        {1000, 999, 999, 1},   // 1 of 1000: rounded up
        // 338 TB, 260 TB of it used: 77.000000000000003 %, which a double makes 77
        {338396623834187, 77831223481863, 77831223481863, 78},
        {1336065028589927, 841720968011654, 841720968011654, 38},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usedShare(c.total, c.free, c.available), c.share)
            << c.total << " total, " << c.free << " free, " << c.available << " available";
}

} // namespace
