// The bits of an NVMe controller's Critical Warning.
#include "verdict/Verdict.h"

namespace kyr {

// Names the six defined Critical Warning bits and tells failure from heat; the verdict indexes the
// table by bit, so row n must describe bit n.
const NvmeWarningBit NVME_WARNING_BITS[6] = {
    {0, members::spareBelowThreshold, "available spare below threshold", "spare below threshold"},
    {1, members::temperatureOutOfRange, "temperature out of range", "temperature out of range"},
    {2, members::reliabilityDegraded, "reliability degraded", "reliability degraded"},
    {3, members::readOnly, "media read-only", "media read-only"},
    {4, members::volatileBackupFailed, "volatile memory backup failed", "memory backup failed"},
    {5, members::persistentMemoryReadOnly, "persistent memory region read-only",
     "persistent memory read-only"},
};

// Bits 6 and 7 count too: 0x02 gives false, 0x03 and 0x40 true.
bool nvmeWarningPredictsFailure(std::uint8_t bits) {
    return (bits & ~(1u << NVME_TEMPERATURE_BIT)) != 0;
}

} // namespace kyr
