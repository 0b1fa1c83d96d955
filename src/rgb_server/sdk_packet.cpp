/*
 * Splits the SDK byte stream into packets, and reads and writes the little-endian fields of their
 * bodies. PacketStream buffers arriving bytes and emits each packet whose header and body are
 * complete. PacketReader walks a body with a sticky failure flag instead of checking every read.
 * PacketWriter appends fields and can patch a size in afterwards. MakePacket puts the fixed header
 * in front of a body.
 */
#include "rgb_server/sdk_packet.h"

#include <algorithm>
#include <limits>

namespace rgb {

bool PacketStream::Take(core::Bytes bytes, std::vector<Packet>& out)
{
    if (broken_) {
        return false;
    }
    // Packets are cut from start onward, and the consumed prefix is erased once after the loop
    // rather than after every packet.
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (pending_.size() - start >= header::kSize) {
        const core::Bytes head(pending_.data() + start, header::kSize);
        if (!std::equal(header::kMagic.begin(), header::kMagic.end(), head.begin() + header::kMagicOffset)) {
            broken_ = true;
            break;
        }
        const std::uint32_t size = core::ReadU32(head, header::kDataSizeOffset);
        if (size > kMaxDataSize) {
            broken_ = true;
            break;
        }
        // Suppose a header announces 10 body bytes. With only 20 bytes pending (16 header plus 4)
        // the loop waits; at 26 pending one packet is taken and start moves to 26.
        if (pending_.size() - start - header::kSize < size) {
            break;
        }
        const auto body = pending_.begin() + static_cast<std::ptrdiff_t>(start + header::kSize);
        out.push_back({core::ReadU32(head, header::kDeviceOffset), core::ReadU32(head, header::kIdOffset),
                       std::vector<std::uint8_t>(body, body + size)});
        start += header::kSize + size;
    }
    // Packets cut before the bad header stay in out even though false is returned. The buffer is
    // released because nothing further will be parsed.
    if (broken_) {
        pending_.clear();
        pending_.shrink_to_fit();
        return false;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

bool PacketReader::Has(std::size_t size)
{
    // Once a read has failed every later one fails too, so a short field cannot be followed by a
    // misaligned read that succeeds.
    if (failed_ || !core::FitsIn(data_.size(), offset_, size)) {
        failed_ = true;
        return false;
    }
    return true;
}

std::uint16_t PacketReader::U16()
{
    if (!Has(2)) {
        return 0;
    }
    const std::uint16_t value = core::ReadU16(data_, offset_);
    offset_ += 2;
    return value;
}

std::uint32_t PacketReader::U32()
{
    if (!Has(4)) {
        return 0;
    }
    const std::uint32_t value = core::ReadU32(data_, offset_);
    offset_ += 4;
    return value;
}

std::string PacketReader::Text()
{
    // The length includes the terminating zero. A zero length gives an empty string, and
    // characters after an embedded zero are consumed but dropped.
    const std::size_t length = U16();
    if (!Has(length)) {
        return {};
    }
    const auto begin = data_.begin() + static_cast<std::ptrdiff_t>(offset_);
    offset_ += length;
    return std::string(begin, std::find(begin, begin + static_cast<std::ptrdiff_t>(length), std::uint8_t{0}));
}

void PacketWriter::U16(std::uint16_t value)
{
    // The low byte goes first, matching the protocol's little-endian numbers.
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PacketWriter::U32(std::uint32_t value)
{
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4);
    core::WriteU32(bytes_, at, value);
}

void PacketWriter::Text(std::string_view text)
{
    // Text is capped at 65534 characters so that the length plus its zero still fits in 16 bits.
    const std::size_t length = std::min<std::size_t>(text.size(), std::numeric_limits<std::uint16_t>::max() - 1);
    U16(static_cast<std::uint16_t>(length + 1));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    bytes_.push_back(0);
}

void PacketWriter::PatchSize(std::size_t offset)
{
    // The size counts every byte written, including the field being patched, as EncodeController's
    // leading size field expects.
    core::WriteU32(bytes_, offset, static_cast<std::uint32_t>(bytes_.size()));
}

std::vector<std::uint8_t> MakePacket(std::uint32_t device, PacketId id, core::Bytes data)
{
    // The header starts zero-filled, each field is written at its fixed offset, and then the body
    // is appended.
    std::vector<std::uint8_t> packet(header::kSize);
    std::copy(header::kMagic.begin(), header::kMagic.end(), packet.begin() + header::kMagicOffset);
    core::WriteU32(packet, header::kDeviceOffset, device);
    core::WriteU32(packet, header::kIdOffset, static_cast<std::uint32_t>(id));
    core::WriteU32(packet, header::kDataSizeOffset, static_cast<std::uint32_t>(data.size()));
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

} // namespace rgb
