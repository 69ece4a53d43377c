// The ATA SMART attributes as a user meets them: by their number in two hex digits, as the
// reasons, the CSV and the Health list print it ("C5"), and by their common name.
#pragma once

#include "run/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kyr {

// An NVMe data unit: a thousand 512-byte units, as the health log counts data read and written.
constexpr double NVME_DATA_UNIT_BYTES = 512000;

// What the core knows of an ATA attribute: the figure its raw value holds (the bits of `figure`)
// and the figure's unit: "celsius", "hours", "count", or empty.
struct AtaAttribute {
    int id;
    const char* name;
    std::uint64_t figure;
    const char* unit;
};
// None for an attribute we do not know.
const AtaAttribute* ataAttribute(int id);

// The figure a raw value holds in the attribute's unit: a temperature's low byte, 05's low 16
// bits, any other's six bytes.
std::uint64_t ataFigure(int id, std::uint64_t raw);

// A health entry's "number" ("C5") and, where its raw value is known, its decoded "value".
void addAtaFigures(Json& entry, int id, std::optional<std::uint64_t> raw);

// Degrees Celsius, whole, of kelvin: NVMe logs and udisks2 give temperatures in kelvin. None for
// a figure no whole degree holds (NaN, an infinity, 1e300).
std::optional<long long> celsiusOfKelvin(double kelvin);

// "05", "C5": two hex digits, so that the numbers sort alike as text and as numbers.
std::string ataAttributeNumber(int id);

// The attribute's common name, or "Attribute N" for one we do not know.
std::string ataAttributeName(int id);

} // namespace kyr
