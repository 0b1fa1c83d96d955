#pragma once

#include "core/bytes.h"

#include <cstdint>

namespace core {

// Every store of the keyboards and of the program closes its data with a 16-bit sum: a store-specific
// start value plus the sum of the data bytes, modulo 65536, kept little-endian after the data.
std::uint16_t Checksum16(std::uint16_t start, Bytes data);

// Writes the checksum of data[0, length) at data[length], data[length + 1]; false when the buffer is too short.
[[nodiscard]] bool StoreChecksum16(std::uint16_t start, MutableBytes data, std::size_t length);

// True when data[length], data[length + 1] hold the checksum of data[0, length).
bool HasValidChecksum16(std::uint16_t start, Bytes data, std::size_t length);

} // namespace core
