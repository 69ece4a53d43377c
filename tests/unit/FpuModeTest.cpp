// Our floating-point work inside a host that unmasks the exceptions: nothing traps, and the host
// gets its mode back exactly. Natively a trap is SIGFPE, under Wine an exception; either ends
// the test program.
#include "support/FpuMode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>

#if defined(__i386__) || defined(__x86_64__)

using namespace talvix::support;

namespace {

constexpr unsigned THE_THREE = FPU_INVALID | FPU_ZERO_DIVIDE | FPU_OVERFLOW;

// The thread in a Pascal host's mode for the test's duration, with one masked flag of its own
// raised (underflow), which must survive our work.
class HostMode : public ::testing::Test {
  protected:
    void SetUp() override {
        unmaskFpuExceptions(THE_THREE);
        volatile double tiny = DBL_MIN;
        tiny = tiny * DBL_MIN;
        volatile long double tinyX87 = LDBL_MIN;
        tinyX87 = tinyX87 * LDBL_MIN;
        host_ = currentFpuWords();
    }

    // Overflow, division by zero and invalid operations, on the x87 and in SSE.
    static void faultyWork() {
        volatile double big = DBL_MAX, zero = 0;
        volatile double r = big * 10;
        r = 1 / zero;
        r = zero / zero;
        volatile long double bigX87 = LDBL_MAX, zeroX87 = 0;
        volatile long double x = bigX87 * 10;
        x = 1 / zeroX87;
        x = zeroX87 / zeroX87;
        (void)r;
        (void)x;
    }

    void expectTheHostsMode() const {
        const FpuWords now = currentFpuWords();
        EXPECT_EQ(now.x87Control, host_.x87Control);
        EXPECT_EQ(now.x87Flags, host_.x87Flags) << "the host's flags, none of ours";
        EXPECT_EQ(now.mxcsr, host_.mxcsr);
        // The host's next instructions on both units.
        volatile double a = 3, b = a * a;
        volatile long double c = 3, d = c * c;
        EXPECT_EQ(b, 9.0);
        EXPECT_EQ(d, 9.0L);
    }

    const FpuScope testProgramsMode_; // given back after the test
    FpuWords host_;
};

} // namespace

TEST_F(HostMode, TheHostUnmasksTheThreeExceptions) {
    EXPECT_EQ(host_.x87Control & THE_THREE, 0u);
    EXPECT_EQ(host_.mxcsr & (THE_THREE << 7), 0u);
    EXPECT_NE(host_.x87Flags & 0x10, 0) << "the host's own underflow flag";
}

TEST_F(HostMode, OurWorkNeitherTrapsNorChangesTheHostsMode) {
    {
        const FpuScope fpu;
        faultyWork();
    }
    expectTheHostsMode();
}

TEST_F(HostMode, AlsoWhenOurWorkThrows) {
    try {
        const FpuScope fpu;
        faultyWork();
        throw std::runtime_error("ours");
    } catch (const std::runtime_error&) {
    }
    expectTheHostsMode();
}

TEST_F(HostMode, ScopesNest) {
    {
        const FpuScope outer;
        {
            const FpuScope inner;
            faultyWork();
        }
        faultyWork();
    }
    expectTheHostsMode();
}

#endif
