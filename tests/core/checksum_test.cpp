/*
 * Checks that Checksum16 adds each data byte, unsigned, to a 16-bit start value modulo 65536. It
 * also checks that StoreChecksum16 and HasValidChecksum16 put and test that sum as two
 * little-endian bytes right after a given data length. The default light-sync record built here is
 * the shared input for both the sum and the store tests.
 */
#include "core/bitmap24.h"
#include "core/bytes.h"
#include "core/checksum.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The light-sync record as the program starts it: Breathe, full brightness and speed, blue, nine user colours.
std::vector<std::uint8_t> DefaultLightSyncRecord()
{
    // Nine user colours at 12, 16, … 44 take four bytes each, so the last one ends exactly at 48,
    // the record's length.
    std::vector<std::uint8_t> record(48, 0);
    record[0] = 1;
    record[2] = 3;
    record[3] = 3;
    core::WriteU32(record, 8, core::MakeColour(0, 0, 255));
    const std::array<core::Colour, 9> user = {
        core::MakeColour(255, 0, 0),   core::MakeColour(255, 127, 0),   core::MakeColour(255, 255, 0),
        core::MakeColour(0, 255, 0),   core::MakeColour(0, 0, 255),     core::MakeColour(0, 255, 255),
        core::MakeColour(255, 0, 255), core::MakeColour(255, 255, 255), core::MakeColour(0, 0, 0),
    };
    for (std::size_t i = 0; i < user.size(); ++i) {
        core::WriteU32(record, 12 + 4 * i, user[i]);
    }
    return record;
}

TEST(Checksum16, SumsBytesOntoTheStartValue)
{
    const struct
    {
        const char* what;
        std::uint16_t start;
        std::vector<std::uint8_t> data;
        std::uint16_t expected;
    } cases[] = {
        {"no data", 0x5678, {}, 0x5678},
        {"bytes count unsigned", 0, {0xFF, 0x80, 0x01}, 0x0180},
        {"wraps at 65536", 0xFFFF, {1, 1}, 0x0001},
        {"many bytes wrap", 0, std::vector<std::uint8_t>(300, 0xFF), static_cast<std::uint16_t>(300 * 0xFF)},
        {"default light-sync record sums to 3704", 0, DefaultLightSyncRecord(), 3704},
        {"default light-sync record", 0x5678, DefaultLightSyncRecord(), 0x64F0},
    };
    // Worked sums: 0xFF+0x80+0x01 = 384 = 0x0180; 0xFFFF+1+1 = 0x10001, of which only 0x0001 is
    // kept; 0x5678 (22136) plus the record's 3704 is 25840 = 0x64F0.
    for (const auto& c : cases) {
        EXPECT_EQ(core::Checksum16(c.start, c.data), c.expected) << c.what;
    }
}

TEST(Checksum16, StoresLittleEndianAfterTheDataAndChecksIt)
{
    std::vector<std::uint8_t> file = DefaultLightSyncRecord();
    // Two spare bytes after the 48 data bytes take the sum, filled with 0xAA beforehand so any
    // byte the store skipped would show.
    file.resize(50, 0xAA);
    ASSERT_TRUE(core::StoreChecksum16(0x5678, file, 48));
    // 0x64F0 goes low byte first.
    EXPECT_EQ(file[48], 0xF0);
    EXPECT_EQ(file[49], 0x64);
    EXPECT_TRUE(core::HasValidChecksum16(0x5678, file, 48));
    EXPECT_FALSE(core::HasValidChecksum16(0x1234, file, 48));

    auto offByOne = file;
    ++offByOne[48];
    EXPECT_FALSE(core::HasValidChecksum16(0x5678, offByOne, 48));
    auto dataChanged = file;
    dataChanged[5] ^= 1;
    EXPECT_FALSE(core::HasValidChecksum16(0x5678, dataChanged, 48));
}

TEST(Checksum16, RefusesBuffersTooShortForTheSum)
{
    // Storing a sum at 48 needs 50 bytes; 49 is one short, and the buffer must come back
    // unchanged.
    std::vector<std::uint8_t> data(49, 7);
    const auto before = data;
    EXPECT_FALSE(core::StoreChecksum16(0, data, 48));
    EXPECT_EQ(data, before);
    EXPECT_FALSE(core::HasValidChecksum16(0, data, 48));
    // An offset of SIZE_MAX would wrap to 1 if two were added to it, and it must still be refused.
    EXPECT_FALSE(core::HasValidChecksum16(0, data, static_cast<std::size_t>(-1)));
    EXPECT_FALSE(core::StoreChecksum16(0, data, static_cast<std::size_t>(-1)));
}

} // namespace
