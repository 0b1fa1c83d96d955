/*
 * Tests the loading of firmware images from memory, from hex files and from built-in binary files,
 * the header check, the parsing of file names against a model's pattern, and the search for the
 * firmware folder. Images are built by the test-support generator with a chosen project name,
 * version, image sum and end address, so each expected value is known in advance. The SaneImage
 * fixture changes one field of a valid image at a time and can rewrite the header sum, so that a
 * case fails only on the rule it names. Built-in files are written into temporary folders and
 * loaded again with inclusive version bounds.
 */
#include "tests/support/synthetic_firmware.h"
#include "tests/support/temp_folder.h"

#include "core/bytes.h"
#include "core/file_io.h"
#include "device/firmware_image.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using device::FirmwareModel;
using device::kVq31Firmware;
using device::kVq47Firmware;

using fwtest::TempFolder;

// Only three bytes are given; the other 65533 bytes of the 64 KiB image are filled with 0xFF and
// count in the sum.
TEST(FirmwareImage, LoadFromMemoryFillsAndSums)
{
    const std::vector<std::uint8_t> data = {1, 2, 3};
    const auto image = device::LoadFirmwareFromMemory(data);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->bytes.size(), 0x10000u);
    EXPECT_EQ(image->bytes[0], 1);
    EXPECT_EQ(image->bytes[2], 3);
    EXPECT_EQ(image->bytes[3], 0xFF);
    EXPECT_EQ(image->bytes[0xFFFF], 0xFF);
    // 6 + 65533 * 0xFF, modulo 65536.
    EXPECT_EQ(image->sum, 0xFD09);
}

// Accepted input runs from one byte to 65535 bytes: both an empty buffer and a full 65536-byte
// buffer are refused.
TEST(FirmwareImage, LoadFromMemoryLengthLimits)
{
    EXPECT_FALSE(device::LoadFirmwareFromMemory({}).has_value());
    EXPECT_TRUE(device::LoadFirmwareFromMemory(std::vector<std::uint8_t>(65535, 0)).has_value());
    EXPECT_FALSE(device::LoadFirmwareFromMemory(std::vector<std::uint8_t>(65536, 0)).has_value());
}

// Only the last three characters count, all lower case or all upper case, and no dot is needed, so
// "hex" and "/tmp/ahex" pass; mixed case, a trailing ".bak" and the two-character "he" fail.
TEST(FirmwareImage, ExtensionRule)
{
    const struct
    {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/tmp/a.hex", true},  {"/tmp/a.HEX", true}, {"/tmp/a.Hex", false}, {"/tmp/a.hEX", false}, {"a.hex.bak", false},
        {"/tmp/a.bin", false}, {"hex", true},        {"he", false},         {"", false},           {"/tmp/ahex", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device::HasFirmwareFileExtension(c.path), c.accepted) << c.path;
    }
}

// The synthetic built-in images give the sums their names carry.
TEST(FirmwareImage, BuiltInNamesAndTheirImages)
{
    // The version and sum each model's built-in name carries; the VQ31 name gives version 3 and
    // sum 0x68DB.
    const struct
    {
        const FirmwareModel* model;
        std::uint32_t version;
        std::uint16_t sum;
    } cases[] = {{&kVq31Firmware, 3, 0x68DB}, {&kVq47Firmware, 5, 0xAD4A}};
    for (const auto& c : cases) {
        // Parsing with the model's own pattern must read back the version and sum listed in the
        // case.
        const auto name = device::ParseFirmwareFileName(c.model->builtInName, c.model->nameFormat);
        ASSERT_TRUE(name.has_value()) << c.model->builtInName;
        EXPECT_EQ(name->version, c.version);
        EXPECT_EQ(name->sum, c.sum);

        // The generator must produce exactly the built-in size, or every later check would compare
        // the wrong buffer.
        const std::vector<std::uint8_t> data = fwtest::MakeBuiltInFirmware(*c.model);
        ASSERT_EQ(data.size(), device::kBuiltInImageSize);
        // The area below 0x8000 holds only 0xFF, so the content starts at the application area.
        EXPECT_TRUE(std::all_of(data.begin(), data.begin() + 0x8000, [](std::uint8_t b) { return b == 0xFF; }));
        const auto image = device::LoadFirmwareFromMemory(data);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->sum, c.sum);
        // Built-in images reach 0xF3FF, the highest end address the header check takes (see
        // HighestValidEndAddress).
        EXPECT_EQ(device::FirmwareEndAddress(image->bytes), 0xF3FF);
        EXPECT_TRUE(device::CheckFirmwareImage(image->bytes, c.model->projectName, c.version));
        // ValidateFirmware ties the header, the name's version and sum, and the model together;
        // all three agree here.
        EXPECT_TRUE(device::ValidateFirmware(*image, c.model->builtInName, *c.model).has_value());
    }
}

TEST(FirmwareImage, VersionTextOfTheHeader)
{
    const std::vector<std::uint8_t> data = fwtest::MakeBuiltInFirmware(kVq31Firmware);
    // The name offset plus the name length plus one skips the project name and its terminating
    // zero, so `at` points at the version marker.
    const std::size_t at = device::protocol::kHeaderNameOffset + kVq31Firmware.projectName.size() + 1;
    // For version 3 the header holds the marker byte 0x02, the text 00.03 and a terminating zero.
    const std::vector<std::uint8_t> expected = {0x02, '0', '0', '.', '0', '3', 0};
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                        data.begin() + static_cast<std::ptrdiff_t>(at + expected.size())),
              expected);
}

// A sane image, changed in one place per case.
struct SaneImage
{
    // The version every check of this fixture expects unless a case passes another.
    static constexpr std::uint32_t kVersion = 0x1234;

    SaneImage()
    {
        // End address 0xC000 leaves bytes beyond it that the header sum does not cover, which
        // BytesAfterTheEndAddressAreOutsideTheHeaderSum relies on; 0x1111 is the sum the loader
        // must compute.
        data_ = fwtest::MakeSyntheticFirmware(
            {.projectName = kVq47Firmware.projectName, .version = kVersion, .imageSum = 0x1111, .endAddress = 0xC000});
        // The loader's result is dereferenced unchecked; SaneImagePasses asserts the resulting
        // sum.
        image_ = *device::LoadFirmwareFromMemory(data_);
    }

    // Checks against the VQ47 project name, with kVersion by default so that
    // VersionMustMatchItsText can pass other versions.
    bool Check(std::uint32_t version = kVersion) const
    {
        return device::CheckFirmwareImage(image_.bytes, kVq47Firmware.projectName, version);
    }

    // Rewrites the header sum so that only the changed field is wrong.
    void FixHeaderSum()
    {
        // The header sum adds every byte from the end-address field through the end address
        // itself, stopping at the buffer's end, and is stored as 32 bits; with end address 0xC000
        // the byte at 0xC000 counts and the byte at 0xC001 does not.
        const std::uint16_t end = core::ReadU16(image_.bytes, device::protocol::kHeaderEndOffset);
        std::uint32_t sum = 0;
        for (std::size_t a = device::protocol::kHeaderEndOffset; a <= end && a < image_.bytes.size(); ++a) {
            sum += image_.bytes[a];
        }
        core::WriteU32(image_.bytes, device::protocol::kHeaderSumOffset, sum);
    }

    // Offset of the zero that ends the project name; the version marker is at +1, its text at +2
    // to +6 with the point at +4, and its zero at +7.
    std::size_t NameEnd() const { return device::protocol::kHeaderNameOffset + kVq47Firmware.projectName.size(); }

    std::vector<std::uint8_t> data_;
    device::FirmwareImage image_;
};

// Every test gets a fresh SaneImage through the fixture's construction.
class HeaderRules : public testing::Test, protected SaneImage
{
};

TEST_F(HeaderRules, SaneImagePasses)
{
    EXPECT_TRUE(Check());
    EXPECT_EQ(image_.sum, 0x1111);
}

// Cases without fixSum change the sum itself or a byte inside the summed range and fail on the
// sum; cases with fixSum rewrite the sum afterwards, so only the named field's own rule can refuse
// them, including the end-address field that is itself summed.
TEST_F(HeaderRules, OneFieldWrong)
{
    const struct
    {
        const char* what;
        std::function<void(SaneImage&)> change;
        bool fixSum;
    } cases[] = {
        {"header sum", [](SaneImage& t) { t.image_.bytes[device::protocol::kHeaderSumOffset] ^= 1; }, false},
        {"byte at the end address", [](SaneImage& t) { t.image_.bytes[0xC000] ^= 1; }, false},
        {"byte just after the name", [](SaneImage& t) { ++t.image_.bytes[t.NameEnd() + 10]; }, false},
        {"end address 0x8000",
         [](SaneImage& t) { core::WriteU16(t.image_.bytes, device::protocol::kHeaderEndOffset, 0x8000); }, true},
        {"end address 0xF400",
         [](SaneImage& t) { core::WriteU16(t.image_.bytes, device::protocol::kHeaderEndOffset, 0xF400); }, true},
        {"end address 0xFFFF",
         [](SaneImage& t) { core::WriteU16(t.image_.bytes, device::protocol::kHeaderEndOffset, 0xFFFF); }, true},
        {"tag", [](SaneImage& t) { t.image_.bytes[device::protocol::kHeaderTagOffset + 4] = 0x02; }, true},
        {"project name", [](SaneImage& t) { t.image_.bytes[device::protocol::kHeaderNameOffset + 8] = '3'; }, true},
        {"name without its zero", [](SaneImage& t) { t.image_.bytes[t.NameEnd()] = 'X'; }, true},
        {"version marker", [](SaneImage& t) { t.image_.bytes[t.NameEnd() + 1] = 0x03; }, true},
        {"version point", [](SaneImage& t) { t.image_.bytes[t.NameEnd() + 4] = ','; }, true},
        {"version digit", [](SaneImage& t) { t.image_.bytes[t.NameEnd() + 6] = '5'; }, true},
        {"version text zero", [](SaneImage& t) { t.image_.bytes[t.NameEnd() + 7] = '0'; }, true},
    };
    for (const auto& c : cases) {
        // A fresh image per case keeps one change from leaking into the next case.
        SaneImage fresh;
        c.change(fresh);
        if (c.fixSum) {
            fresh.FixHeaderSum();
        }
        EXPECT_FALSE(fresh.Check()) << c.what;
    }
}

TEST_F(HeaderRules, BytesAfterTheEndAddressAreOutsideTheHeaderSum)
{
    // Both 0xC001 and 0xF3FF lie past the end address 0xC000, so the header sum stays right.
    image_.bytes[0xC001] ^= 0x5A;
    image_.bytes[0xF3FF] ^= 0x5A;
    EXPECT_TRUE(Check());
}

TEST_F(HeaderRules, HighestValidEndAddress)
{
    // 0xF3FF is accepted while 0xF400 and 0xFFFF are refused in OneFieldWrong; the sum is redone
    // because the end field is part of the summed range.
    core::WriteU16(image_.bytes, device::protocol::kHeaderEndOffset, 0xF3FF);
    FixHeaderSum();
    EXPECT_TRUE(Check());
    EXPECT_EQ(device::FirmwareEndAddress(image_.bytes), 0xF3FF);
}

TEST_F(HeaderRules, VersionMustMatchItsText)
{
    // The expected version must match the header text exactly: 0x1235 differs in the last digit,
    // 0x0234 in the first, 0x11234 has a digit more, and another project name also fails.
    EXPECT_FALSE(Check(0x1235));
    EXPECT_FALSE(Check(0x0234));
    EXPECT_FALSE(Check(0x11234));
    EXPECT_FALSE(device::CheckFirmwareImage(image_.bytes, kVq31Firmware.projectName, kVersion));
}

TEST_F(HeaderRules, ShortBufferRefused)
{
    // A buffer of 0xC001 bytes still holds everything up to the end address 0xC000, yet it is
    // refused, so the check needs more than the summed range.
    EXPECT_FALSE(
        device::CheckFirmwareImage(core::Bytes(image_.bytes).first(0xC001), kVq47Firmware.projectName, kVersion));
}

TEST(FirmwareFileName, FormattedInputOfTheModelPattern)
{
    // A folder part is ignored, even with hyphens and a point, sum digits may be lower case, and
    // the extension may be .hex or .HEX but not .Hex. The refused cases show that the literal text
    // is matched with its case, that empty or missing fields fail, and that the hex fields take no
    // sign, leading space or 0x prefix.
    const struct
    {
        const char* name;
        const FirmwareModel* model;
        bool parses;
        std::uint32_t version;
        std::uint32_t sum;
    } cases[] = {
        {"ZuNo-VQ31-1-PL2290C-210511-1.00-0003-68DB.hex", &kVq31Firmware, true, 3, 0x68DB},
        {"/some/folder-1.2/ZuNo-VQ31-1-PL2290C-210511-1.00-0003-68DB.hex", &kVq31Firmware, true, 3, 0x68DB},
        {"ZuNo-VQ31-1-PL2290C-210511-1.00-0003-68db.HEX", &kVq31Firmware, true, 3, 0x68DB},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0005-AD4A.hex", &kVq47Firmware, true, 5, 0xAD4A},
        {"ZuNo-VQ47-1-PL2290D-x-ab.cd.ef-0120-0001.hex", &kVq47Firmware, true, 0x120, 1},
        // Fields are read up to their width; what follows the last field is not checked.
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-5-AD4.hex", &kVq47Firmware, true, 5, 0xAD4},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0005-AD4A7.hex", &kVq47Firmware, true, 5, 0xAD4A},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0005-AD4Ax.hex", &kVq47Firmware, true, 5, 0xAD4A},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0005-AD4A.Hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0005-AD4A.bin", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ31-1-PL2290C-210511-1.00-0003-68DB.hex", &kVq47Firmware, false, 0, 0},
        {"zuno-VQ47-1-PL2290D-250304-1.00-0005-AD4A.hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D--1.00-0005-AD4A.hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D-250304-100-0005-AD4A.hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0005.hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0005-.hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0005-XYZW.hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-+005-AD4A.hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00- 005-AD4A.hex", &kVq47Firmware, false, 0, 0},
        {"ZuNo-VQ47-1-PL2290D-250304-1.00-0x05-AD4A.hex", &kVq47Firmware, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = device::ParseFirmwareFileName(c.name, c.model->nameFormat);
        // ASSERT ends the test at the first case whose parse outcome differs, naming that file.
        ASSERT_EQ(parsed.has_value(), c.parses) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->version, c.version) << c.name;
            EXPECT_EQ(parsed->sum, c.sum) << c.name;
        }
    }
}

TEST(FirmwareFileName, ScanPatternElements)
{
    // "%%" matches a percent sign, a space skips blanks, a width limits the digits, and "%*[...]"
    // skips a scanset that may begin with ']'. A value beyond 32 bits or a leading minus stores
    // nothing; in "%*x%x" the skipped conversion eats "12" and the second finds nothing.
    const struct
    {
        const char* text;
        const char* pattern;
        int stored;
        std::uint32_t first;
    } cases[] = {
        {"a%b-7", "a%%b-%x", 1, 7},    {"  12", " %2x", 1, 0x12},     {"x]y-3", "%*[]x]y-%x", 1, 3},
        {"abc-3", "%*[abc]-%x", 1, 3}, {"abd-3", "%*[abc]-%x", 0, 0}, {"ffffffff", "%x", 1, 0xFFFFFFFF},
        {"100000000", "%x", 0, 0},     {"12", "%*x%x", 0, 0},         {"-1", "%x", 0, 0},
    };
    for (const auto& c : cases) {
        // Zeroed so that a case storing nothing leaves 0 in the first slot.
        std::uint32_t values[2] = {};
        EXPECT_EQ(device::ScanFormatted(c.text, c.pattern, values), c.stored) << c.text << " / " << c.pattern;
        EXPECT_EQ(values[0], c.first) << c.text << " / " << c.pattern;
    }
}

class FirmwareFiles : public testing::Test
{
protected:
    // A valid VQ47 image and the name that matches it.
    FirmwareFiles()
    {
        // A seeded VQ47 image, version 7 with image sum 0x4242; its end address is left to the
        // generator and comes out as 0xF3FF.
        data_ = fwtest::MakeSyntheticFirmware(
            {.projectName = kVq47Firmware.projectName, .version = 0x0007, .imageSum = 0x4242, .seed = 3});
        // Only the bytes from 0x8000 on go into the hex text, at load address 0x8000.
        hex_ = fwtest::ToIntelHex(core::Bytes(data_).subspan(0x8000), 0x8000);
    }

    std::filesystem::path WriteHex(const std::string& name, const std::string& text) const
    {
        return folder_.WriteText(name, text);
    }

    TempFolder folder_;
    std::vector<std::uint8_t> data_;
    std::string hex_;
};

TEST_F(FirmwareFiles, ValidFileWithEitherExtension)
{
    for (const char* extension : {"hex", "HEX"}) {
        // The name carries the same version and sum as the image, so validation succeeds.
        const auto path = WriteHex(fwtest::FirmwareFileNameFor(kVq47Firmware, 7, 0x4242, extension), hex_);
        const auto firmware = device::ValidateFirmwareFile(path, kVq47Firmware);
        ASSERT_TRUE(firmware.has_value()) << path;
        EXPECT_EQ(firmware->version, 7u);
        EXPECT_EQ(firmware->endAddress, 0xF3FF);
        EXPECT_EQ(firmware->image.sum, 0x4242);
        // The whole image compares equal, including the area below 0x8000 that the hex text leaves
        // out.
        EXPECT_TRUE(std::equal(data_.begin(), data_.end(), firmware->image.bytes.begin()));
    }
}

TEST_F(FirmwareFiles, RefusedFiles)
{
    std::string badLine = hex_;
    // An empty line is inserted after the first line break at or beyond character 1000, between
    // two records.
    badLine.insert(badLine.find('\n', 1000) + 1, "\n");
    const struct
    {
        const char* what;
        std::string name;
        std::string text;
        const FirmwareModel* model;
    } cases[] = {
        {"extension case", fwtest::FirmwareFileNameFor(kVq47Firmware, 7, 0x4242, "Hex"), hex_, &kVq47Firmware},
        {"wrong sum in the name", fwtest::FirmwareFileNameFor(kVq47Firmware, 7, 0x4243), hex_, &kVq47Firmware},
        {"wrong version in the name", fwtest::FirmwareFileNameFor(kVq47Firmware, 8, 0x4242), hex_, &kVq47Firmware},
        {"other model", fwtest::FirmwareFileNameFor(kVq47Firmware, 7, 0x4242), hex_, &kVq31Firmware},
        {"name of no model", "firmware.hex", hex_, &kVq47Firmware},
        {"empty line in the file", fwtest::FirmwareFileNameFor(kVq47Firmware, 7, 0x4242), badLine, &kVq47Firmware},
    };
    for (const auto& c : cases) {
        // A folder per case, since several cases use the same file name.
        TempFolder own;
        const std::filesystem::path path = own.WriteText(c.name, c.text);
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(device::ValidateFirmwareFile(path, *c.model).has_value()) << c.what;
    }
}

TEST_F(FirmwareFiles, FileProblems)
{
    // A missing path and a directory are file problems; a record with a wrong checksum is read but
    // fails parsing with BadChecksum and yields no image.
    const auto missing = device::LoadFirmwareFromHexFile(folder_.Path() / "missing.hex");
    EXPECT_TRUE(missing.fileProblem);
    EXPECT_FALSE(missing.image.has_value());

    std::filesystem::create_directory(folder_.Path() / "folder.hex");
    EXPECT_TRUE(device::LoadFirmwareFromHexFile(folder_.Path() / "folder.hex").fileProblem);

    const auto parsed = device::LoadFirmwareFromHexFile(WriteHex("bad.hex", ":010010005599\n"));
    EXPECT_FALSE(parsed.fileProblem);
    EXPECT_EQ(parsed.parse.error, device::HexError::BadChecksum);
    EXPECT_FALSE(parsed.image.has_value());
}

TEST_F(FirmwareFiles, AHexFileOverFourMebibytesIsRefusedBeforeItIsRead)
{
    // The end record, then a hole that costs no disk.
    for (const std::uintmax_t size : {device::kMaxHexFileSize, device::kMaxHexFileSize + 1}) {
        // The file holds only the end record and is stretched to exactly kMaxHexFileSize, then one
        // byte more.
        const std::filesystem::path path = WriteHex("large.hex", ":00000001FF\n");
        std::filesystem::resize_file(path, size);
        const device::HexFileLoad load = device::LoadFirmwareFromHexFile(path);
        // At exactly kMaxHexFileSize the file is read; one byte more sets both tooLarge and
        // fileProblem.
        const bool refused = size > device::kMaxHexFileSize;
        EXPECT_EQ(load.tooLarge, refused) << size;
        EXPECT_EQ(load.fileProblem, refused) << size;
    }
}

class BuiltInFirmwareFiles : public testing::Test
{
protected:
    // The data goes where LoadBuiltInFirmware looks for it; a failed ASSERT here returns from this
    // helper only.
    void Install(const FirmwareModel& model, const std::vector<std::uint8_t>& data) const
    {
        ASSERT_TRUE(core::WriteFileAtomic(device::BuiltInFirmwarePath(folder_.Path(), model), data));
    }

    TempFolder folder_;
};

TEST_F(BuiltInFirmwareFiles, PathBesideTheProgram)
{
    // The file sits in the given folder under the model's built-in name with a .bin extension.
    EXPECT_EQ(device::BuiltInFirmwarePath("/opt/fw", kVq31Firmware),
              std::filesystem::path("/opt/fw/ZuNo-VQ31-1-PL2290C-210511-1.00-0003-68DB.bin"));
}

TEST_F(BuiltInFirmwareFiles, AbsentFileOffersNothing)
{
    // The last two arguments bound the version: 1 lowest and 0x99 highest, as
    // VersionOutsideTheModelRange shows.
    const auto builtIn = device::LoadBuiltInFirmware(folder_.Path(), kVq47Firmware, 1, 0x99);
    EXPECT_EQ(builtIn.status, device::BuiltInFirmwareStatus::Absent);
    EXPECT_TRUE(builtIn.data.empty());
}

TEST_F(BuiltInFirmwareFiles, ValidFilesLoad)
{
    const struct
    {
        const FirmwareModel* model;
        std::uint32_t minVersion;
        std::uint32_t version;
    } cases[] = {{&kVq31Firmware, 3, 3}, {&kVq47Firmware, 1, 5}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> data = fwtest::MakeBuiltInFirmware(*c.model);
        Install(*c.model, data);
        const auto builtIn = device::LoadBuiltInFirmware(folder_.Path(), *c.model, c.minVersion, 0x99);
        EXPECT_EQ(builtIn.status, device::BuiltInFirmwareStatus::Loaded);
        EXPECT_EQ(builtIn.name, c.model->builtInName);
        EXPECT_EQ(builtIn.version, c.version);
        EXPECT_EQ(builtIn.data, data);
    }
}

TEST_F(BuiltInFirmwareFiles, RefusedFiles)
{
    const std::vector<std::uint8_t> good = fwtest::MakeBuiltInFirmware(kVq47Firmware);
    ASSERT_EQ(good.size(), device::kBuiltInImageSize);
    std::vector<std::uint8_t> shorter = good;
    shorter.resize(good.size() - 1);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0xFF);
    std::vector<std::uint8_t> otherByte = good;
    // One byte in the application area changed: the size stays right but the content no longer
    // matches.
    ++otherByte[0x9000];
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"one byte short", shorter},
        {"one byte long", longer},
        {"content changed", otherByte},
        {"other sum",
         fwtest::MakeSyntheticFirmware({.projectName = kVq47Firmware.projectName, .version = 5, .imageSum = 0xAD4B})},
        {"other version",
         fwtest::MakeSyntheticFirmware({.projectName = kVq47Firmware.projectName, .version = 6, .imageSum = 0xAD4A})},
        {"other model's header",
         fwtest::MakeSyntheticFirmware({.projectName = kVq31Firmware.projectName, .version = 5, .imageSum = 0xAD4A})},
    };
    // Each case overwrites the same file before loading it.
    for (const auto& c : cases) {
        Install(kVq47Firmware, c.data);
        const auto builtIn = device::LoadBuiltInFirmware(folder_.Path(), kVq47Firmware, 1, 0x99);
        EXPECT_EQ(builtIn.status, device::BuiltInFirmwareStatus::BadImage) << c.what;
        EXPECT_TRUE(builtIn.data.empty()) << c.what;
        // An image made in memory passes the same checks.
        const auto inMemory = device::CheckBuiltInFirmware(c.data, kVq47Firmware, 1, 0x99);
        EXPECT_EQ(inMemory.status, device::BuiltInFirmwareStatus::BadImage) << c.what;
        EXPECT_TRUE(inMemory.data.empty()) << c.what;
    }
    const auto loaded = device::CheckBuiltInFirmware(good, kVq47Firmware, 1, 0x99);
    EXPECT_EQ(loaded.status, device::BuiltInFirmwareStatus::Loaded);
    EXPECT_EQ(loaded.version, 5u);
    EXPECT_EQ(loaded.data, good);
    // A lower bound of 6 refuses the sound version-5 image as BadName rather than BadImage.
    EXPECT_EQ(device::CheckBuiltInFirmware(good, kVq47Firmware, 6, 0x99).status,
              device::BuiltInFirmwareStatus::BadName);
}

TEST_F(BuiltInFirmwareFiles, VersionOutsideTheModelRange)
{
    Install(kVq47Firmware, fwtest::MakeBuiltInFirmware(kVq47Firmware));
    // The bounds are inclusive: version 5 fails with 6..0x99 and 1..4 and loads with 5..5.
    EXPECT_EQ(device::LoadBuiltInFirmware(folder_.Path(), kVq47Firmware, 6, 0x99).status,
              device::BuiltInFirmwareStatus::BadName);
    EXPECT_EQ(device::LoadBuiltInFirmware(folder_.Path(), kVq47Firmware, 1, 4).status,
              device::BuiltInFirmwareStatus::BadName);
    EXPECT_EQ(device::LoadBuiltInFirmware(folder_.Path(), kVq47Firmware, 5, 5).status,
              device::BuiltInFirmwareStatus::Loaded);
}

TEST(FirmwareFolder, BesideTheProgramThenShared)
{
    TempFolder exe;
    // Without a firmware subfolder the search falls back to a firmware folder under share in the
    // parent folder; an empty path yields an empty path.
    EXPECT_EQ(device::FindFirmwareFolder(exe.Path()), exe.Path().parent_path() / "share" / "fenwarde" / "firmware");
    EXPECT_EQ(device::FindFirmwareFolder(""), std::filesystem::path());
    std::filesystem::create_directory(exe.Path() / "firmware");
    // Once a firmware subfolder exists in the given folder, it is chosen.
    EXPECT_EQ(device::FindFirmwareFolder(exe.Path()), exe.Path() / "firmware");
}

} // namespace
