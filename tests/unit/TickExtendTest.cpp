#include "support/TickExtend.h"

#include <gtest/gtest.h>

using talvix::support::extendTickCount;

namespace {

constexpr uint64_t WRAP = uint64_t{1} << 32;

struct Case {
    uint64_t last;
    uint32_t now;
    uint64_t expected;
};

const Case CASES[] = {
    {0, 0, 0},
    {0, 1000, 1000},
    {1000, 1000, 1000},                             // no time passed
    {0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF},           // just before the wrap
    {0xFFFFFFF0, 5, WRAP + 5},                      // the wrap
    {WRAP + 5, 70, WRAP + 70},                      // after it, the high half stays
    {3 * WRAP + 0xFFFFFF00, 0x10, 4 * WRAP + 0x10}, // a later wrap
    {WRAP - 1, 0, WRAP},                            // the wrap to exactly zero
};

} // namespace

TEST(TickExtend, ExtendsTheThirtyTwoBitCountAcrossItsWraps) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << "last " << c.last << ", now " << c.now);
        EXPECT_EQ(extendTickCount(c.last, c.now), c.expected);
    }
}
