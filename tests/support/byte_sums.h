#pragma once

#include "core/bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The 16-bit sums of the stores and records, worked out here on their own, so that a test compares the
// program's checksum with an independent one.
namespace fwtest {

// start plus the sum of the bytes, modulo 65536.
inline std::uint16_t Sum16(std::uint16_t start, core::Bytes data)
{
    std::uint32_t sum = start;
    for (const std::uint8_t byte : data) {
        sum += byte;
    }
    return static_cast<std::uint16_t>(sum);
}

// Bytes none of which is zero (1 + seed, 2 + seed, ... stepping over 0), so that a sum that leaves out any
// byte of its range, the first and the last included, comes out different.
inline std::vector<std::uint8_t> NonZeroBytes(std::size_t count, std::size_t seed = 0)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(1 + (seed + i) % 255);
    }
    return bytes;
}

} // namespace fwtest
