/*
 * Pins down how sizeFromValue reads text as a signed 32-bit number and returns its bits unsigned,
 * with 0 for text it rejects.
 */
#include "plugin/ValueSize.h"

#include <gtest/gtest.h>

using talvix::plugin::sizeFromValue;

TEST(ValueSize, SignedThirtyTwoBitPattern) {
    struct Case {
        const char* text;
        uint32_t size;
    };
    // Hexadecimal may fill all 32 bits, while positive decimals stop at 2147483647. A minus wraps:
    // "-$10" gives 4294967296 - 16 = 4294967280. Spaces may come before the number, not after it.
    const Case cases[] = {
        {"42", 42},
        {"-1", 4294967295u},
        {"  7", 7},
        {"3.5", 0},
        {"", 0},
        {"abc", 0},
        {"7 ", 0},
        {"2147483647", 2147483647u},
        {"2147483648", 0},
        {"-2147483648", 2147483648u},
        {"-2147483649", 0},
        {"$FF", 255},
        {"0x1f", 31},
        {"0XFFFFFFFF", 4294967295u},
        {"$100000000", 0},
        {"-$10", 4294967280u},
        {"$", 0},
        {"0x", 0},
        {"+5", 5},
        {"--5", 0},
        {"1e3", 0},
        {"\t\n12", 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizeFromValue(c.text), c.size) << c.text;
}
