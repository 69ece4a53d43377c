// The ATA SMART attributes as a user meets them: by their number in two hex digits, as the
// reasons, the CSV and the Health list print it ("C5"), and by their common name.
#pragma once

#include <string>

namespace kyr {

// An NVMe data unit: a thousand 512-byte units, as the health log counts data read and written.
constexpr double NVME_DATA_UNIT_BYTES = 512000;

// "05", "C5": two hex digits, so that the numbers sort alike as text and as numbers.
std::string ataAttributeNumber(int id);

// The attribute's common name, or "Attribute N" for one we do not know.
std::string ataAttributeName(int id);

} // namespace kyr
