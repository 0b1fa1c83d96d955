/*
 * Checks SDK packet framing on its own. PacketStream must rebuild whole packets from chunks cut
 * anywhere, wait for a body of the largest allowed size, and refuse everything after a broken
 * header. PacketReader must give zero or empty values once a read runs past the end, and stay
 * failed. PacketWriter must add a terminating zero to texts and patch sizes in afterwards.
 */
#include "rgb_server/sdk_packet.h"

#include <gtest/gtest.h>

namespace {

using rgb::PacketId;

// Lets brace lists be compared with the vectors the packet code returns.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> list)
{
    return list;
}

TEST(SdkPacketStream, PacketsCutAnywhereComeOutWhole)
{
    std::vector<std::uint8_t> wire = rgb::MakePacket(0, PacketId::RequestProtocolVersion, Bytes({4, 0, 0, 0}));
    const std::vector<std::uint8_t> second =
        rgb::MakePacket(1, PacketId::UpdateSingleLed, Bytes({5, 0, 0, 0, 1, 2, 3, 0}));
    wire.insert(wire.end(), second.begin(), second.end());
    // Cuts run from 0 to the full length, so each split of each header and body is tried,
    // including an empty first or second chunk.
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
        rgb::PacketStream stream;
        std::vector<rgb::Packet> packets;
        ASSERT_TRUE(stream.Take(core::Bytes(wire).first(cut), packets));
        ASSERT_TRUE(stream.Take(core::Bytes(wire).subspan(cut), packets));
        ASSERT_EQ(packets.size(), 2u) << "cut at " << cut;
        // Ids are compared as plain numbers, which ties the enum values to what goes on the wire.
        EXPECT_EQ(packets[0].id, 40u);
        EXPECT_EQ(packets[0].data, Bytes({4, 0, 0, 0}));
        EXPECT_EQ(packets[1].device, 1u);
        EXPECT_EQ(packets[1].id, 1052u);
        EXPECT_EQ(packets[1].data.size(), 8u);
        EXPECT_EQ(stream.Pending(), 0u);
    }
}

TEST(SdkPacketStream, BrokenHeadersEndTheStream)
{
    std::vector<std::uint8_t> wrongMagic = rgb::MakePacket(0, PacketId::RequestControllerCount, {});
    // Byte 3 belongs to the magic at the start of the header.
    wrongMagic[3] = 'X';
    std::vector<std::uint8_t> tooLarge = rgb::MakePacket(0, PacketId::UpdateLeds, {});
    // A declared size one past the limit is refused from the header alone, before any body
    // arrives.
    core::WriteU32(tooLarge, rgb::header::kDataSizeOffset, rgb::kMaxDataSize + 1);
    for (const auto& wire : {wrongMagic, tooLarge}) {
        rgb::PacketStream stream;
        std::vector<rgb::Packet> packets;
        EXPECT_FALSE(stream.Take(wire, packets));
        EXPECT_TRUE(packets.empty());
        EXPECT_EQ(stream.Pending(), 0u);
        // Nothing after a broken header is taken for a packet, even a good one.
        EXPECT_FALSE(stream.Take(rgb::MakePacket(0, PacketId::RequestControllerCount, {}), packets));
        EXPECT_TRUE(packets.empty());
    }
}

TEST(SdkPacketStream, LargestBodyIsWaitedFor)
{
    std::vector<std::uint8_t> wire =
        rgb::MakePacket(0, PacketId::UpdateLeds, std::vector<std::uint8_t>(rgb::kMaxDataSize));
    rgb::PacketStream stream;
    std::vector<rgb::Packet> packets;
    // One byte short of a full packet of the largest size gives nothing yet.
    ASSERT_TRUE(stream.Take(core::Bytes(wire).first(wire.size() - 1), packets));
    EXPECT_TRUE(packets.empty());
    ASSERT_TRUE(stream.Take(core::Bytes(wire).last(1), packets));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].data.size(), rgb::kMaxDataSize);
}

TEST(SdkPacketReader, ReadsPastTheEndFailAndGiveZero)
{
    const std::vector<std::uint8_t> body = {3, 0, 'a', 0, 'b', 7, 0, 0, 0, 9};
    // The text's length prefix of 3 covers 'a', the zero and 'b'; 7 follows as a u32 and then a
    // lone 9.
    rgb::PacketReader in(body);
    EXPECT_EQ(in.Text(), "a"); // stops at the zero inside its length
    EXPECT_EQ(in.U32(), 7u);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.U32(), 0u); // one byte left
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Left(), 0u);

    // The length prefix claims 200 bytes but only one follows.
    const std::vector<std::uint8_t> lying = {200, 0, 'x'};
    rgb::PacketReader text(lying);
    EXPECT_EQ(text.Text(), "");
    EXPECT_TRUE(text.Failed());
}

TEST(SdkPacketWriter, TextsCarryTheirZeroAndSizesPatchIn)
{
    rgb::PacketWriter out;
    out.U32(0);
    out.Text("Q2");
    out.PatchSize(0);
    // The size 9 counts the whole buffer: 4 bytes of size, 2 of text length and 3 of text, the
    // length 3 including the terminating zero.
    EXPECT_EQ(out.Take(), Bytes({9, 0, 0, 0, 3, 0, 'Q', '2', 0}));
}

} // namespace
