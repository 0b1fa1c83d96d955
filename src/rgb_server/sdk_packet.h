#pragma once

#include "rgb_server/sdk_protocol.h"

#include "core/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rgb {

struct Packet
{
    std::uint32_t device = 0;
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;
};

// Cuts a connection's byte stream into packets. A header without the magic or announcing more than
// kMaxDataSize bytes makes the stream broken for good: nothing after it can be trusted to start a packet.
class PacketStream
{
public:
    // Takes bytes as they arrive; complete packets are appended to out. False once the stream is broken.
    bool Take(core::Bytes bytes, std::vector<Packet>& out);
    bool Broken() const { return broken_; }
    // Bytes held for a packet not yet complete (never more than one header and kMaxDataSize).
    std::size_t Pending() const { return pending_.size(); }

private:
    std::vector<std::uint8_t> pending_;
    bool broken_ = false;
};

// Reads a body front to back. A read past the end gives zero and marks the reader failed, so a caller reads
// every field and then looks once.
class PacketReader
{
public:
    explicit PacketReader(core::Bytes data, std::size_t offset = 0) : data_(data), offset_(offset) {}

    std::uint16_t U16();
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    // A 16-bit length with the terminating zero, then the characters; the text stops at the first zero.
    std::string Text();
    bool Failed() const { return failed_; }
    std::size_t Left() const { return failed_ ? 0 : data_.size() - offset_; }

private:
    bool Has(std::size_t size);

    core::Bytes data_;
    std::size_t offset_;
    bool failed_ = false;
};

class PacketWriter
{
public:
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    // Length with the terminating zero, the characters and the zero; longer texts are cut to fit 16 bits.
    void Text(std::string_view text);
    // Writes the size of everything written so far over the 32-bit field at offset.
    void PatchSize(std::size_t offset);
    std::size_t Size() const { return bytes_.size(); }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// A whole packet: header and body.
std::vector<std::uint8_t> MakePacket(std::uint32_t device, PacketId id, core::Bytes data);

} // namespace rgb
