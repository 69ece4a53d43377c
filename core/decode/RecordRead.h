// Reading the records of DeviceRecords.h out of the bytes that the system answered with, only
// as far as those bytes reach.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace kyr::records {

// The records are copied as they lie: the drivers answer in the machine's own byte order.
static_assert(std::endian::native == std::endian::little);

// The record at `offset`, when at least its first `need` bytes lie inside `bytes`; a part
// beyond the bytes reads as zeros.
template <class T>
std::optional<T> readRecord(std::string_view bytes, std::size_t offset = 0,
                            std::size_t need = sizeof(T)) {
    if (offset > bytes.size() || bytes.size() - offset < need) return std::nullopt;
    T record{};
    const std::size_t n = bytes.size() - offset < sizeof(T) ? bytes.size() - offset : sizeof(T);
    std::memcpy(&record, bytes.data() + offset, n);
    return record;
}

// A little-endian unsigned field of up to 8 bytes.
inline std::uint64_t littleEndian(const std::uint8_t* field, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes; i-- > 0;)
        value = (value << 8) | field[i];
    return value;
}

} // namespace kyr::records
