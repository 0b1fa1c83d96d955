/*
 * Tests the light-sync record and the 50-byte file that stores it. The record is 48 bytes: effect,
 * multi-colour flag, brightness and speed, then a device mask, a main colour and nine user
 * colours, each colour stored as red, green, blue and a zero byte. The file is the record followed
 * by a 16-bit sum, written low byte first. LoadLightSyncFile returns the stored record when the
 * file is valid. When the file is missing or damaged it returns the defaults and tries to write
 * them back, but it never replaces a file it cannot read. WriteLightSyncFile reports whether the
 * write succeeded.
 */
#include "tests/support/byte_sums.h"
#include "tests/support/temp_folder.h"

#include "core/checksum.h"
#include "core/file_io.h"
#include "core/light_sync.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

namespace fs = std::filesystem;
using core::LightSyncRecord;

// Copies any range with begin and end into a vector, so that records and files can be compared
// with EXPECT_EQ.
std::vector<std::uint8_t> ToVector(const auto& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(LightSyncRecordTest, DefaultRecordHasTheFactoryBytesAndChecksum)
{
    const std::vector<std::uint8_t> expected = {
        1,   0,   3,   3, // effect, multi, brightness, speed
        0,   0,   0,   0, // device mask
        0,   0,   255, 0, // blue
        255, 0,   0,   0, 255, 127, 0,   0, 255, 255, 0,   0, 0, 255, 0, 0,
        0,   0,   255, 0,                                                   // red orange yellow green blue
        0,   255, 255, 0, 255, 0,   255, 0, 255, 255, 255, 0, 0, 0,   0, 0, // cyan magenta white black
    };
    const LightSyncRecord record;
    EXPECT_EQ(ToVector(record.Bytes()), expected);
    // The default bytes add up to 3704, and 0x5678 + 3704 = 0x64F0, which is stored as 0xF0 then
    // 0x64.
    EXPECT_EQ(std::accumulate(expected.begin(), expected.end(), 0), 3704);
    const auto file = core::LightSyncFileBytes(record);
    EXPECT_EQ(file[48], 0xF0);
    EXPECT_EQ(file[49], 0x64);
}

TEST(LightSyncRecordTest, FieldsReadAndWriteTheirOffsets)
{
    LightSyncRecord record;
    record.SetDeviceMask(0x81);
    record.SetMainColour(core::MakeColour(1, 2, 3));
    // User colour i sits at offset 12 + 4*i, so index 8 lands at 44 to 47. Indexes 9 and -1 are
    // out of range: setting them changes nothing, and reading one gives 0.
    record.SetUserColour(8, core::MakeColour(9, 8, 7));
    record.SetUserColour(9, core::MakeColour(5, 5, 5));
    record.SetUserColour(-1, core::MakeColour(5, 5, 5));
    EXPECT_EQ(record.Bytes()[4], 0x81);
    EXPECT_EQ(record.Bytes()[8], 1);
    EXPECT_EQ(record.Bytes()[10], 3);
    EXPECT_EQ(record.Bytes()[44], 9);
    EXPECT_EQ(record.Bytes()[46], 7);
    EXPECT_EQ(record.UserColour(8), core::MakeColour(9, 8, 7));
    EXPECT_EQ(record.UserColour(9), 0u);
    EXPECT_EQ(record.UserColour(0), core::MakeColour(255, 0, 0));
    // FromBytes wants exactly kSize bytes, and 47 is one too few.
    EXPECT_FALSE(LightSyncRecord::FromBytes(std::vector<std::uint8_t>(47)).has_value());
}

// Every byte of the record counts in the sum: none of them is zero here, the first and the last included.
TEST(LightSyncRecordTest, TheFileSumCoversEveryByteOfTheRecord)
{
    const std::vector<std::uint8_t> record = fwtest::NonZeroBytes(LightSyncRecord::kSize, 0xF0);
    const auto parsed = LightSyncRecord::FromBytes(record);
    ASSERT_TRUE(parsed.has_value());
    std::vector<std::uint8_t> expected = record;
    const std::uint16_t sum = fwtest::Sum16(0x5678, record);
    expected.push_back(static_cast<std::uint8_t>(sum));
    expected.push_back(static_cast<std::uint8_t>(sum >> 8));
    ASSERT_EQ(expected.size(), 50u);

    EXPECT_EQ(ToVector(core::LightSyncFileBytes(*parsed)), expected);
    EXPECT_EQ(core::ParseLightSyncFile(expected), parsed);
}

// Custom differs from the defaults in effect, multi-colour flag, device mask and main colour, so a
// load that fell back to the defaults cannot compare equal to it.
LightSyncRecord Custom()
{
    LightSyncRecord record;
    record.SetEffect(3);
    record.SetMultiColour(true);
    record.SetDeviceMask(2);
    record.SetMainColour(core::MakeColour(10, 20, 30));
    return record;
}

struct ParseCase
{
    const char* what;
    int lengthChange;   // bytes added (positive) or cut (negative) after the valid 50
    int checksumChange; // added to the stored checksum
    bool valid;
};

class LightSyncParseTest : public ::testing::TestWithParam<ParseCase>
{
};

// Each case starts from the valid file of Custom(), shifts the stored sum and then appends zero
// bytes or cuts bytes from the end. Only the untouched 50-byte file may parse, and it must give
// Custom() back.
TEST_P(LightSyncParseTest, AcceptsOnlyExactlyFiftyBytesWithTheRightSum)
{
    const ParseCase& c = GetParam();
    auto bytes = ToVector(core::LightSyncFileBytes(Custom()));
    // The sum is changed before any cutting, while offset 48 still exists; the addition wraps in
    // 16 bits.
    core::WriteU16(bytes, 48, static_cast<std::uint16_t>(core::ReadU16(bytes, 48) + c.checksumChange));
    if (c.lengthChange > 0) {
        bytes.insert(bytes.end(), static_cast<std::size_t>(c.lengthChange), 0);
    } else {
        bytes.resize(bytes.size() - static_cast<std::size_t>(-c.lengthChange));
    }
    const auto record = core::ParseLightSyncFile(bytes);
    EXPECT_EQ(record.has_value(), c.valid) << c.what;
    if (c.valid && record) {
        EXPECT_EQ(*record, Custom());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LightSyncParseTest,
                         ::testing::Values(ParseCase{"valid", 0, 0, true}, ParseCase{"one byte more", 1, 0, false},
                                           ParseCase{"checksum cut off", -1, 0, false},
                                           ParseCase{"record only", -2, 0, false}, ParseCase{"empty", -50, 0, false},
                                           ParseCase{"checksum one too high", 0, 1, false},
                                           ParseCase{"checksum one too low", 0, -1, false}));

class LightSyncFileTest : public ::testing::Test
{
protected:
    fs::path File() const { return folder_ / core::kLightSyncFileName; }
    void Put(const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> Get() const { return core::ReadWholeFile(File()).value_or(std::vector<std::uint8_t>{}); }

    fwtest::TempFolder temp_{"fw-light-sync"};
    const fs::path folder_ = temp_.Path();
};

// With no file, Load returns the defaults and creates the file with the default bytes.
TEST_F(LightSyncFileTest, MissingFileIsCreatedWithTheDefaults)
{
    EXPECT_EQ(core::LoadLightSyncFile(File()), LightSyncRecord());
    EXPECT_EQ(Get(), ToVector(core::LightSyncFileBytes(LightSyncRecord())));
}

TEST_F(LightSyncFileTest, TheWrittenFileIsTheRecordAndItsSum)
{
    const std::vector<std::uint8_t> record = fwtest::NonZeroBytes(LightSyncRecord::kSize, 7);
    ASSERT_TRUE(core::WriteLightSyncFile(File(), *LightSyncRecord::FromBytes(record)));
    const std::vector<std::uint8_t> written = Get();
    ASSERT_EQ(written.size(), 50u);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), written.begin()));
    EXPECT_EQ(core::ReadU16(written, 48), fwtest::Sum16(0x5678, record));
}

TEST_F(LightSyncFileTest, ValidFileIsKeptAsItIs)
{
    const auto bytes = ToVector(core::LightSyncFileBytes(Custom()));
    Put(bytes);
    EXPECT_EQ(core::LoadLightSyncFile(File()), Custom());
    // A valid file is not rewritten, so its bytes stay exactly as they were put.
    EXPECT_EQ(Get(), bytes);
}

TEST_F(LightSyncFileTest, DamagedFilesAreRewrittenWithTheDefaults)
{
    auto longer = ToVector(core::LightSyncFileBytes(Custom()));
    longer.push_back(0);
    auto offByOne = ToVector(core::LightSyncFileBytes(Custom()));
    offByOne[48] ^= 1;
    // A file one byte too long and a file with one bit of its sum flipped are each replaced with
    // the default file.
    for (const auto& damaged : {longer, offByOne}) {
        Put(damaged);
        EXPECT_EQ(core::LoadLightSyncFile(File()), LightSyncRecord());
        EXPECT_EQ(Get(), ToVector(core::LightSyncFileBytes(LightSyncRecord())));
    }
}

TEST_F(LightSyncFileTest, WriteIntoAMissingFolderFailsAndReadStillGivesDefaults)
{
    const fs::path nowhere = folder_ / "missing" / core::kLightSyncFileName;
    // The write fails because the folder is missing. Load still gives the defaults and creates
    // neither the folder nor the file.
    EXPECT_FALSE(core::WriteLightSyncFile(nowhere, Custom()));
    EXPECT_EQ(core::LoadLightSyncFile(nowhere), LightSyncRecord());
    EXPECT_FALSE(fs::exists(nowhere));
}

// A link to a folder in the file's place: there, but unreadable for every user (root too), and a rename
// would replace the link itself.
TEST_F(LightSyncFileTest, AFileThatCannotBeReadIsNeverReplaced)
{
    fs::create_directory(folder_ / "elsewhere");
    fs::create_directory_symlink(folder_ / "elsewhere", File());
    // Load gives the defaults but leaves the link in place, and Write fails without replacing it
    // either.
    EXPECT_EQ(core::LoadLightSyncFile(File()), LightSyncRecord());
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_FALSE(core::WriteLightSyncFile(File(), Custom()));
    EXPECT_TRUE(fs::is_symlink(File()));
}

} // namespace
