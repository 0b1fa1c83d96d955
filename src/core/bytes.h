#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace core {

// Little-endian fields of binary records. Callers check that offset + size fits before reading;
// these helpers assert it in debug builds only through span bounds.
using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

inline std::uint16_t ReadU16(Bytes data, std::size_t offset)
{
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

inline std::uint32_t ReadU32(Bytes data, std::size_t offset)
{
    return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data[offset + 2]) << 16) | (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

inline void WriteU16(MutableBytes data, std::size_t offset, std::uint16_t value)
{
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void WriteU32(MutableBytes data, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// True when [offset, offset + size) lies inside a buffer of the given length, without overflow.
constexpr bool FitsIn(std::size_t length, std::size_t offset, std::size_t size)
{
    return offset <= length && size <= length - offset;
}

} // namespace core
