/*
 * Sums bytes modulo 65536 from a start value and stores or checks that sum as a little-endian word
 * right after the summed bytes.
 */
#include "core/checksum.h"

namespace core {

std::uint16_t Checksum16(std::uint16_t start, Bytes data)
{
    std::uint32_t sum = start;
    for (std::uint8_t byte : data) {
        sum += byte;
    }
    return static_cast<std::uint16_t>(sum);
}

bool StoreChecksum16(std::uint16_t start, MutableBytes data, std::size_t length)
{
    // The word occupies bytes length and length + 1, which must both lie inside data.
    if (!FitsIn(data.size(), length, 2)) {
        return false;
    }
    WriteU16(data, length, Checksum16(start, data.first(length)));
    return true;
}

bool HasValidChecksum16(std::uint16_t start, Bytes data, std::size_t length)
{
    return FitsIn(data.size(), length, 2) && ReadU16(data, length) == Checksum16(start, data.first(length));
}

} // namespace core
