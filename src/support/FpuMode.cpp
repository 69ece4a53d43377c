/*
 * Saves, changes and restores the calling thread's floating-point state. On x86 the x87 unit and
 * the SSE register MXCSR are handled separately, the latter only where the processor has it.
 * Elsewhere the scope relies on the standard fenv calls.
 */
#include "FpuMode.h"

#if defined(__i386__) && !defined(__x86_64__)
#include <cpuid.h>
#endif

namespace talvix::support {

#if defined(__i386__) || defined(__x86_64__)

namespace {

constexpr uint16_t X87_ALL_MASKS = 0x3F;
constexpr uint32_t MXCSR_ALL_MASKS = 0x1F80;
constexpr uint32_t MXCSR_ALL_FLAGS = 0x3F;
constexpr unsigned MXCSR_MASK_SHIFT = 7;

bool hasMxcsr() {
#if defined(__x86_64__)
    return true;
#else
    // CPUID is asked once and the answer kept; without SSE, stmxcsr and ldmxcsr would be invalid
    // instructions.
    static const bool sse = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) != 0 && (d & bit_SSE) != 0;
    }();
    return sse;
#endif
}

uint32_t readMxcsr() {
    uint32_t value = 0;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

void writeMxcsr(uint32_t value) {
    asm volatile("ldmxcsr %0" : : "m"(value));
}

} // namespace

FpuWords currentFpuWords() {
    FpuWords words;
    uint16_t status = 0;
    asm volatile("fnstcw %0" : "=m"(words.x87Control));
    asm volatile("fnstsw %0" : "=m"(status));
    words.x87Flags = static_cast<uint16_t>(status & X87_ALL_MASKS);
    if (hasMxcsr()) words.mxcsr = readMxcsr();
    return words;
}

void unmaskFpuExceptions(unsigned exceptions) {
    uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<uint16_t>(control & ~exceptions);
    // A flag already raised would trap at once.
    asm volatile("fnclex\n\tfldcw %0" : : "m"(control));
    // A cleared mask bit lets its exception trap: FPU_ZERO_DIVIDE, 0x04, shifted left by 7 clears
    // bit 0x200.
    if (hasMxcsr())
        writeMxcsr((readMxcsr() & ~MXCSR_ALL_FLAGS) &
                   ~(static_cast<uint32_t>(exceptions) << MXCSR_MASK_SHIFT));
}

FpuScope::FpuScope() noexcept {
    // fnstenv keeps the whole x87 environment, the flags among it.
    asm volatile("fnstenv %0" : "=m"(x87_));
    const uint16_t control = static_cast<uint16_t>(x87_.control | X87_ALL_MASKS);
    asm volatile("fldcw %0" : : "m"(control));
    if (hasMxcsr()) {
        mxcsr_ = readMxcsr();
        writeMxcsr(mxcsr_ | MXCSR_ALL_MASKS);
    }
}

FpuScope::~FpuScope() {
    // Loads the saved control word and flags together, so x87 flags raised inside the scope are
    // dropped.
    asm volatile("fldenv %0" : : "m"(x87_));
    if (hasMxcsr()) writeMxcsr(mxcsr_);
}

#else

FpuWords currentFpuWords() {
    return {};
}

void unmaskFpuExceptions(unsigned) {}

FpuScope::FpuScope() noexcept {
    // Saves the environment, clears the flags and stops exceptions from trapping; fesetenv later
    // restores it without raising any.
    std::feholdexcept(&saved_);
}

FpuScope::~FpuScope() {
    std::fesetenv(&saved_);
}

#endif

} // namespace talvix::support
