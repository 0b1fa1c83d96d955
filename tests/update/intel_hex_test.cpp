/*
 * Checks device::ParseIntelHex against a table of accepted and refused texts, then checks whole
 * HEX files written by objcopy and srec_cat against objcopy's own binary conversion. Each table
 * case gives the expected error, the 1-based line where parsing stops (0 on success) and the byte
 * runs that must differ from the fill. The parser gets an image of zeros and a fill of 0xFF, so
 * the check also proves that every byte it does not write is overwritten with the fill. The
 * tool-based tests skip themselves when the tools are missing.
 */
#include "tests/support/run_tool.h"
#include "tests/support/synthetic_firmware.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "device/firmware_image.h"
#include "device/intel_hex.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using device::HexError;

// One run of bytes the parser must have placed, starting at address.
struct Write
{
    std::size_t address;
    std::vector<std::uint8_t> bytes;
};

struct HexCase
{
    const char* name;
    std::string text;
    HexError error;
    // 1-based line at which parsing stopped with the error, or 0 when the whole text parsed.
    std::size_t line;
    std::vector<Write> writes; // checked on success; every other byte keeps the fill
};

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A data record of 122 bytes of 0x11 at 0x1000: the longest line the parser takes (255 characters).
const std::string kLongestLine = ":7A100000" + Repeat("11", 122) + "5C";
// One data byte more: 257 characters.
const std::string kTooLongLine = ":7B100000" + Repeat("11", 123) + "4A";

// Every record ends in the Intel HEX checksum, the byte that brings the sum of all record bytes to
// zero modulo 256. For :01001000559A, 01+00+10+00+55 is 0x66, and 0x100-0x66 gives 0x9A. Most
// refused lines carry a correct checksum so that only the rule under test fails.
std::vector<HexCase> Cases()
{
    return {
        {"one record", ":0300300002337A1E\n", HexError::None, 0, {{0x30, {0x02, 0x33, 0x7A}}}},
        {"no final line feed", ":0300300002337A1E", HexError::None, 0, {{0x30, {0x02, 0x33, 0x7A}}}},
        {"carriage returns dropped",
         ":0300300002337A1E\r\n:00000001FF\r\n",
         HexError::None,
         0,
         {{0x30, {0x02, 0x33, 0x7A}}}},
        {"lower-case digits", ":0300300002337a1e\n", HexError::None, 0, {{0x30, {0x02, 0x33, 0x7A}}}},
        {"type 04 accepted and ignored",
         ":020000040001F9\n:01001000559A\n:00000001FF\n",
         HexError::None,
         0,
         {{0x10, {0x55}}}},
        {"types 02, 03 and 05 ignored",
         ":020000021000EC\n:0400000300003800C1\n:04000005000000CD2A\n",
         HexError::None,
         0,
         {}},
        {"last byte of the image", ":01FFFF00AB56\n", HexError::None, 0, {{0xFFFF, {0xAB}}}},
        {"zero-length data record", ":00123400BA\n", HexError::None, 0, {}},
        {"count below bytes present copies count", ":01002000AABB7A\n", HexError::None, 0, {{0x20, {0xAA}}}},
        {"longest line", kLongestLine + "\n", HexError::None, 0, {{0x1000, std::vector<std::uint8_t>(122, 0x11)}}},
        {"longest line with carriage return",
         kLongestLine + "\r\n",
         HexError::None,
         0,
         {{0x1000, std::vector<std::uint8_t>(122, 0x11)}}},
        {"empty text", "", HexError::None, 0, {}},
        {"empty line between records", ":01001000559A\n\n:00000001FF\n", HexError::MissingColon, 2, {}},
        {"empty line at the end", ":01001000559A\n\n", HexError::MissingColon, 2, {}},
        {"line of a carriage return only", ":01001000559A\n\r\n:00000001FF\n", HexError::MissingColon, 2, {}},
        {"other first character", ";010010005598\n", HexError::MissingColon, 1, {}},
        {"leading space", " :01001000559A\n", HexError::MissingColon, 1, {}},
        {"not a digit", ":0100100055G9\n", HexError::NotHexDigit, 1, {}},
        {"trailing space", ":01001000559A \n", HexError::NotHexDigit, 1, {}},
        {"odd digit count", ":01001000559A0\n", HexError::OddDigitCount, 1, {}},
        {"colon only", ":\n", HexError::RecordTooShort, 1, {}},
        {"four bytes", ":00000000\n", HexError::RecordTooShort, 1, {}},
        {"wrong line checksum", ":010010005599\n", HexError::BadChecksum, 1, {}},
        {"checksum checked on ignored types", ":020000040001FA\n", HexError::BadChecksum, 1, {}},
        {"short data record", ":0400100055AA03EA\n", HexError::ShortData, 1, {}},
        {"data past 0xFFFF", ":02FFFF00AABB9B\n", HexError::OutsideImage, 1, {}},
        {"line too long", kTooLongLine + "\n", HexError::LineTooLong, 1, {}},
        {"failure stops at its line", ":01001000559A\n:010011005598\n:010012005598\n", HexError::BadChecksum, 2, {}},
    };
}

class IntelHexCases : public testing::TestWithParam<HexCase>
{
};

TEST_P(IntelHexCases, ParsesOrRefusesAtTheRightLine)
{
    const HexCase& c = GetParam();
    std::vector<std::uint8_t> image(device::protocol::kImageSize, 0x00);
    // The image starts as zeros while the fill is 0xFF, so the expected image of all 0xFF below
    // shows that the parser filled every byte it did not write.
    const device::HexParseResult result = device::ParseIntelHex(c.text, image, 0xFF);
    EXPECT_EQ(result.error, c.error) << device::DescribeHexError(result.error);
    EXPECT_EQ(result.line, c.line);
    // A refused text is judged only by its error and line; the image contents are not compared
    // then.
    if (c.error != HexError::None) {
        return;
    }
    std::vector<std::uint8_t> expected(device::protocol::kImageSize, 0xFF);
    for (const Write& write : c.writes) {
        std::copy(write.bytes.begin(), write.bytes.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(write.address));
    }
    EXPECT_EQ(image, expected);
}

std::string CaseName(const testing::TestParamInfo<HexCase>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        // Test parameter names may hold only letters, digits and underscores, so every other
        // character becomes '_'. The case names must still be distinct after this change.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lines, IntelHexCases, testing::ValuesIn(Cases()), CaseName);

TEST(IntelHex, LaterRecordOverwritesEarlierData)
{
    std::vector<std::uint8_t> image(device::protocol::kImageSize);
    // The first record writes 0x55 0x66 at 0x10 and 0x11, then the second writes 0xAA at 0x11. The
    // later record wins, and 0x12, never written, gets the fill.
    ASSERT_TRUE(device::ParseIntelHex(":02001000556633\n:01001100AA44\n", image, 0xFF).Ok());
    EXPECT_EQ(image[0x10], 0x55);
    EXPECT_EQ(image[0x11], 0xAA);
    EXPECT_EQ(image[0x12], 0xFF);
}

TEST(IntelHex, FillByteIsTheCallers)
{
    // The image is pre-filled with 0x5A and parsed with fill 0x00. Bytes on both sides of the one
    // record, up to the last address 0xFFFF, must end as 0x00 rather than keep their old value.
    std::vector<std::uint8_t> image(device::protocol::kImageSize, 0x5A);
    ASSERT_TRUE(device::ParseIntelHex(":01001000559A\n", image, 0x00).Ok());
    EXPECT_EQ(image[0x0F], 0x00);
    EXPECT_EQ(image[0x10], 0x55);
    EXPECT_EQ(image[0xFFFF], 0x00);
}

// Files written by the usual tools parse to the same bytes as objcopy's own reading of them.
class HexFromTools : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasTool("objcopy")) {
            GTEST_SKIP() << "objcopy is not installed";
        }
    }

    std::filesystem::path Path(const std::string& name) const { return folder_ / name; }

    static bool HasTool(const char* tool) { return fwtest::ProgramOnPath(tool); }

    // Parses the HEX file as the updater does and compares with objcopy's binary (gaps filled with 0xFF),
    // which starts at the lowest address the file holds.
    void ExpectSameAsObjcopy(const std::string& hexName, std::size_t lowest)
    {
        const std::filesystem::path hex = Path(hexName);
        const std::filesystem::path bin = Path(hexName + ".bin");
        // --gap-fill 0xff makes objcopy's output hold 0xFF in gaps between records, matching the
        // fill the updater uses.
        ASSERT_TRUE(fwtest::RunsCleanly(
            "objcopy", {"-I", "ihex", "-O", "binary", "--gap-fill", "0xff", hex.string(), bin.string()}));
        const auto reference = core::ReadWholeFile(bin);
        ASSERT_TRUE(reference.has_value());
        ASSERT_FALSE(reference->empty());

        const device::HexFileLoad load = device::LoadFirmwareFromHexFile(hex);
        ASSERT_TRUE(load.image.has_value())
            << device::DescribeHexError(load.parse.error) << " line " << load.parse.line;
        const std::vector<std::uint8_t>& image = load.image->bytes;
        // Guards the pointer arithmetic below: the reference placed at lowest must fit inside the
        // loaded image.
        ASSERT_LE(lowest + reference->size(), image.size());
        EXPECT_TRUE(
            std::equal(reference->begin(), reference->end(), image.begin() + static_cast<std::ptrdiff_t>(lowest)));
        // Outside the range objcopy wrote, the loader's image must hold 0xFF. ASSERT stops at the
        // first wrong address instead of reporting every later one.
        for (std::size_t a = 0; a < image.size(); ++a) {
            if (a < lowest || a >= lowest + reference->size()) {
                ASSERT_EQ(image[a], 0xFF) << "address " << a;
            }
        }
        // The sum stored with the loaded image must equal the sum computed over its bytes.
        EXPECT_EQ(load.image->sum, device::FirmwareImageSum(image));
    }

    fwtest::TempFolder folder_{"fw-hex-tools"};
};

// Drops the bytes below kApplicationStart. The converters below place this binary at 0x8000, so
// their output lines up with the comparison at kApplicationStart only while both addresses are
// equal.
std::vector<std::uint8_t> Application()
{
    std::vector<std::uint8_t> data = fwtest::MakeBuiltInFirmware(device::kVq47Firmware);
    data.erase(data.begin(), data.begin() + device::protocol::kApplicationStart);
    return data;
}

TEST_F(HexFromTools, ObjcopyIntelHex)
{
    ASSERT_TRUE(core::WriteFileAtomic(Path("app.bin"), Application()));
    // --change-addresses moves the raw binary from address 0 to 0x8000 in the HEX records.
    ASSERT_TRUE(fwtest::RunsCleanly("objcopy", {"-I", "binary", "-O", "ihex", "--change-addresses", "0x8000",
                                                Path("app.bin").string(), Path("objcopy.hex").string()}));
    ExpectSameAsObjcopy("objcopy.hex", device::protocol::kApplicationStart);
}

TEST_F(HexFromTools, SrecCatIntelHex)
{
    if (!HasTool("srec_cat")) {
        GTEST_SKIP() << "srec_cat is not installed";
    }
    ASSERT_TRUE(core::WriteFileAtomic(Path("app.bin"), Application()));
    ASSERT_TRUE(fwtest::RunsCleanly("srec_cat", {Path("app.bin").string(), "-binary", "-offset", "0x8000", "-o",
                                                 Path("srec.hex").string(), "-intel"}));
    ExpectSameAsObjcopy("srec.hex", device::protocol::kApplicationStart);
}

TEST_F(HexFromTools, SrecCatWithGapAndCrLf)
{
    if (!HasTool("srec_cat")) {
        GTEST_SKIP() << "srec_cat is not installed";
    }
    // first covers 0x1234 to 0x1533 and second covers 0xFEAB to 0xFFFF (0xFEAB + 0x155 = 0x10000).
    // The file therefore has a wide gap to fill with 0xFF, and its last byte is the image's last.
    // The patterns i*7 and 0xC3^i make neighbouring bytes differ.
    std::vector<std::uint8_t> first(0x300), second(0x155);
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (std::size_t i = 0; i < second.size(); ++i) {
        second[i] = static_cast<std::uint8_t>(0xC3 ^ i);
    }
    ASSERT_TRUE(core::WriteFileAtomic(Path("first.bin"), first));
    ASSERT_TRUE(core::WriteFileAtomic(Path("second.bin"), second));
    // -line-termination=crlf ends every line in \r\n, and the parser must drop the carriage
    // returns.
    ASSERT_TRUE(fwtest::RunsCleanly("srec_cat", {Path("first.bin").string(), "-binary", "-offset", "0x1234",
                                                 Path("second.bin").string(), "-binary", "-offset", "0xFEAB", "-o",
                                                 Path("gap.hex").string(), "-intel", "-line-termination=crlf"}));
    ExpectSameAsObjcopy("gap.hex", 0x1234);
}

} // namespace
