// The calling thread's floating-point mode. Hosts may run with floating-point exceptions
// unmasked (x87 control word and MXCSR), so that an infinity or a NaN that our code makes would
// trap inside the host. Our work runs in a scope of its own instead.
#pragma once

#include <cstdint>

#if !defined(__i386__) && !defined(__x86_64__)
#include <cfenv>
#endif

namespace talvix::support {

// Exception bits, in the positions of the x87 control word's masks (MXCSR: shifted by 7).
inline constexpr unsigned FPU_INVALID = 0x01;
inline constexpr unsigned FPU_ZERO_DIVIDE = 0x04;
inline constexpr unsigned FPU_OVERFLOW = 0x08;

// The thread's control words and x87 exception flags (zero where there is no x87 or MXCSR).
struct FpuWords {
    uint16_t x87Control = 0;
    uint16_t x87Flags = 0;
    uint32_t mxcsr = 0;
    bool operator==(const FpuWords&) const = default;
};
FpuWords currentFpuWords();

// Makes the given exceptions trap from now on, as a host that wants them does. For the stand-in
// host and tests; x86 and x86-64 only (elsewhere it does nothing).
void unmaskFpuExceptions(unsigned exceptions);

// Runs our work with every floating-point exception masked and gives the thread back exactly
// the mode it had: its control words, and its exception flags without any that our work
// raised (a raised flag left behind would trap at the host's next x87 instruction). Also when
// our code throws. Constructed and destroyed out of line, so that no value of ours is on the
// x87 stack when the mode changes.
class FpuScope {
  public:
    FpuScope() noexcept;
    ~FpuScope();
    FpuScope(const FpuScope&) = delete;
    FpuScope& operator=(const FpuScope&) = delete;

  private:
#if defined(__i386__) || defined(__x86_64__)
    struct X87Environment {
        uint16_t control, reserved0, status, reserved1, tag, reserved2;
        uint32_t instructionOffset;
        uint16_t instructionSelector, opcode;
        uint32_t operandOffset;
        uint16_t operandSelector, reserved3;
    };
    X87Environment x87_;
    uint32_t mxcsr_ = 0;
#else
    std::fenv_t saved_;
#endif
};

} // namespace talvix::support
