/*
 * Tests ParseReportDescriptor against hand-built, spec and collected HID report descriptors. Each
 * top-level collection yields its page, usage and input, output and feature byte lengths, its
 * value items per report type and its report ids. Lengths follow the system convention: the
 * longest report's data bytes plus one, even without report ids. The parser is expected to reject
 * a range of malformed inputs with an empty result instead of partial data, including truncations,
 * unbalanced collections, bad report ids, over-long reports and global stack misuse.
 */
#include "platform/hid_descriptor.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::HidReportType;
using platform::ParseReportDescriptor;
using Descriptor = std::vector<std::uint8_t>;

// The boot keyboard of the HID class definition (version 1.11), appendix B.1.
const Descriptor kBootKeyboard = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15,
                                  0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08,
                                  0x81, 0x01, 0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91,
                                  0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00,
                                  0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};

// The boot mouse of the HID class definition (version 1.11), appendix B.2.
const Descriptor kBootMouse = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19,
                               0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
                               0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                               0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0};

// A vendor-defined receiver interface with two top-level collections and report ids 0x10 (7 bytes) and
// 0x11 (20 bytes), as the widely published HID++ receivers describe it. Its fields are arrays.
const Descriptor kVendorTwoCollections = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x10, 0x75, 0x08, 0x95, 0x06, 0x15, 0x00, 0x26, 0xFF, 0x00,
    0x09, 0x01, 0x81, 0x00, 0x09, 0x01, 0x91, 0x00, 0xC0, 0x06, 0x00, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x11,
    0x75, 0x08, 0x95, 0x13, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x09, 0x02, 0x81, 0x00, 0x09, 0x02, 0x91, 0x00, 0xC0};

// A vendor device with several numbered reports in one collection: value reports 1 (input, 8 bytes),
// 2 (output, 32 bytes), 3 (feature, 64 bytes) and a feature report 4 that is only padding and buttons.
const Descriptor kVendorSeveralIds = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,             // vendor page, usage 1
                                      0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,             // 0..255, 8 bits
                                      0x85, 0x01, 0x95, 0x08, 0x09, 0x02, 0x81, 0x02,       // input 1: 8 values
                                      0x85, 0x02, 0x95, 0x20, 0x09, 0x03, 0x91, 0x02,       // output 2: 32 values
                                      0x85, 0x03, 0x96, 0x40, 0x00, 0x09, 0x04, 0xB1, 0x02, // feature 3: 64 values
                                      0x85, 0x04, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x09,
                                      0x05, 0xB1, 0x02,                   // feature 4: 8 one-bit fields
                                      0x95, 0x01, 0x75, 0x08, 0xB1, 0x03, // and a padding byte
                                      0xC0};

TEST(HidDescriptor, BootKeyboardGivesTheLengthsTheSystemReports)
{
    const auto info = ParseReportDescriptor(kBootKeyboard);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->collections.size(), 1u);
    const auto& keyboard = info->collections[0];
    EXPECT_EQ(keyboard.caps.usagePage, 0x01);
    EXPECT_EQ(keyboard.caps.usage, 0x06);
    // Without report ids the extra byte is still counted: an 8-byte input report gives 9, and one
    // output byte of LED bits and padding gives 2.
    EXPECT_EQ(keyboard.caps.inputReportByteLength, 9);
    EXPECT_EQ(keyboard.caps.outputReportByteLength, 2);
    EXPECT_EQ(keyboard.caps.featureReportByteLength, 0);
    EXPECT_FALSE(info->usesReportIds);
    // Modifier bits, LED bits and the key array are all buttons.
    for (auto type : {HidReportType::Input, HidReportType::Output, HidReportType::Feature}) {
        EXPECT_TRUE(keyboard.ValueCaps(type).empty());
    }
    // A descriptor without ids lists report id 0 for its reports.
    EXPECT_EQ(keyboard.ReportIds(HidReportType::Input), std::vector<std::uint8_t>{0});
}

TEST(HidDescriptor, BootMouseMovementIsAValueItem)
{
    const auto info = ParseReportDescriptor(kBootMouse);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->collections.size(), 1u);
    const auto& mouse = info->collections[0];
    EXPECT_EQ(mouse.caps.usagePage, 0x01);
    EXPECT_EQ(mouse.caps.usage, 0x02);
    EXPECT_EQ(mouse.caps.inputReportByteLength, 4);
    EXPECT_EQ(mouse.caps.outputReportByteLength, 0);
    const auto& values = mouse.ValueCaps(HidReportType::Input);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].usagePage, 0x01);
    EXPECT_EQ(values[0].usageMin, 0x30);
    EXPECT_EQ(values[0].usageMax, 0x31);
    EXPECT_EQ(values[0].bitSize, 8);
    EXPECT_EQ(values[0].reportCount, 2);
    // Logical bounds come back signed, so the movement range is -127..127 rather than an unsigned
    // byte.
    EXPECT_EQ(values[0].logicalMin, -127);
    EXPECT_EQ(values[0].logicalMax, 127);
}

TEST(HidDescriptor, EachTopLevelCollectionHasItsOwnLengths)
{
    const auto info = ParseReportDescriptor(kVendorTwoCollections);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->collections.size(), 2u);
    EXPECT_TRUE(info->usesReportIds);
    const auto& shortReports = info->collections[0];
    const auto& longReports = info->collections[1];
    EXPECT_EQ(shortReports.caps.usagePage, 0xFF00);
    EXPECT_EQ(shortReports.caps.usage, 0x01);
    // Per the descriptor comment, report 0x10 has six data bytes plus its id, so 7. Report 0x11
    // has nineteen plus the id, so 20.
    EXPECT_EQ(shortReports.caps.inputReportByteLength, 7);
    EXPECT_EQ(shortReports.caps.outputReportByteLength, 7);
    EXPECT_EQ(longReports.caps.usage, 0x02);
    EXPECT_EQ(longReports.caps.inputReportByteLength, 20);
    EXPECT_EQ(longReports.caps.outputReportByteLength, 20);
    EXPECT_EQ(shortReports.ReportIds(HidReportType::Input), std::vector<std::uint8_t>{0x10});
    EXPECT_EQ(longReports.ReportIds(HidReportType::Output), std::vector<std::uint8_t>{0x11});
    // Array fields carry no values.
    EXPECT_TRUE(shortReports.ValueCaps(HidReportType::Input).empty());
}

TEST(HidDescriptor, SeveralReportIdsInOneCollection)
{
    const auto info = ParseReportDescriptor(kVendorSeveralIds);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->collections.size(), 1u);
    const auto& device = info->collections[0];
    // The longest report of each type sets the length: 8 input bytes + 1 = 9, 32 output + 1 = 33,
    // and 64 feature + 1 = 65. The two-byte feature report 4 does not change that.
    EXPECT_EQ(device.caps.inputReportByteLength, 9);
    EXPECT_EQ(device.caps.outputReportByteLength, 33);
    EXPECT_EQ(device.caps.featureReportByteLength, 65);
    // Report ids are listed once each, in the order the descriptor declares them.
    EXPECT_EQ(device.ReportIds(HidReportType::Feature), (std::vector<std::uint8_t>{3, 4}));

    const auto ids = [&](HidReportType type) {
        std::vector<std::uint8_t> result;
        for (const auto& caps : device.ValueCaps(type)) {
            result.push_back(caps.reportId);
        }
        return result;
    };
    EXPECT_EQ(ids(HidReportType::Input), std::vector<std::uint8_t>{1});
    EXPECT_EQ(ids(HidReportType::Output), std::vector<std::uint8_t>{2});
    // Report 4 holds only one-bit fields and padding: no value item.
    EXPECT_EQ(ids(HidReportType::Feature), std::vector<std::uint8_t>{3});
    // Report count is the number of values in the item, 64, not a byte total.
    EXPECT_EQ(device.ValueCaps(HidReportType::Feature)[0].reportCount, 64);
}

TEST(HidDescriptor, ExtendedUsageNamesItsOwnPage)
{
    // Usage 0xFF19:0001 as one 4-byte usage while the global page is the generic desktop.
    const Descriptor descriptor = {0x05, 0x01, 0x0B, 0x01, 0x00, 0x19, 0xFF, 0xA1, 0x01, 0x75, 0x08,
                                   0x95, 0x02, 0x0B, 0x02, 0x00, 0x19, 0xFF, 0x81, 0x02, 0xC0};
    const auto info = ParseReportDescriptor(descriptor);
    ASSERT_TRUE(info.has_value());
    // A 4-byte usage carries its own page in the high half, which overrides the generic desktop
    // page in force.
    EXPECT_EQ(info->collections[0].caps.usagePage, 0xFF19);
    EXPECT_EQ(info->collections[0].caps.usage, 0x0001);
    ASSERT_EQ(info->collections[0].ValueCaps(HidReportType::Input).size(), 1u);
    EXPECT_EQ(info->collections[0].ValueCaps(HidReportType::Input)[0].usagePage, 0xFF19);
}

TEST(HidDescriptor, PushAndPopRestoreTheGlobals)
{
    // Report size 8 pushed, changed to 16 for one field, popped back for the next.
    const Descriptor descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0xA4,
                                   0x75, 0x10, 0x09, 0x01, 0x81, 0x02, 0xB4, 0x09, 0x02, 0x81, 0x02, 0xC0};
    const auto info = ParseReportDescriptor(descriptor);
    ASSERT_TRUE(info.has_value());
    const auto& values = info->collections[0].ValueCaps(HidReportType::Input);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].bitSize, 16);
    EXPECT_EQ(values[1].bitSize, 8);
    // The pushed 16-bit field and the restored 8-bit one give 3 data bytes + 1 = 4.
    EXPECT_EQ(info->collections[0].caps.inputReportByteLength, 4);
}

TEST(HidDescriptor, AUsagePageGivenAfterItsUsagesAppliesToThemAtTheMainItem)
{
    const Descriptor descriptor = {
        0x09, 0x06, 0x05, 0x01, 0xA1, 0x01,                               // usage 6, then the page: desktop keyboard
        0x75, 0x08, 0x95, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,             // 8-bit values 0..255
        0x05, 0x0C, 0x09, 0x30, 0x05, 0x01, 0x81, 0x02,                   // consumer page, usage 0x30, desktop page
        0x19, 0x01, 0x29, 0x03, 0x05, 0x09, 0x95, 0x03, 0x81, 0x02,       // range 1..3, then the button page
        0x95, 0x01, 0x0B, 0x02, 0x00, 0x19, 0xFF, 0x05, 0x01, 0x81, 0x02, // an extended usage keeps its page
        0xC0};
    const auto info = ParseReportDescriptor(descriptor);
    ASSERT_TRUE(info.has_value());
    const auto& collection = info->collections[0];
    EXPECT_EQ(collection.caps.usagePage, 0x01);
    EXPECT_EQ(collection.caps.usage, 0x06);
    const auto& values = collection.ValueCaps(HidReportType::Input);
    ASSERT_EQ(values.size(), 3u);
    // The page in force at the main item applies, so usage 0x30 given under the consumer page ends
    // up on the desktop page.
    EXPECT_EQ(values[0].usagePage, 0x01);
    EXPECT_EQ(values[0].usageMin, 0x30);
    EXPECT_EQ(values[1].usagePage, 0x09);
    EXPECT_TRUE(values[1].isRange);
    EXPECT_EQ(values[1].usageMin, 1);
    EXPECT_EQ(values[1].usageMax, 3);
    // An extended usage keeps its own page even though a page item follows it before the main
    // item.
    EXPECT_EQ(values[2].usagePage, 0xFF19);
    EXPECT_EQ(values[2].usageMin, 2);
}

// Real descriptors with their lengths worked out by hand from the items: per top-level collection its
// page and usage and the input, output and feature lengths (longest report in bytes + 1).
struct CollectionLengths
{
    // The expected values per top-level collection, compared field by field with the parsed caps
    // in declaration order.
    std::uint16_t usagePage;
    std::uint16_t usage;
    std::uint16_t input;
    std::uint16_t output;
    std::uint16_t feature;
};

struct RealDescriptorCase
{
    std::string name;
    Descriptor bytes;
    bool usesReportIds;
    std::vector<CollectionLengths> collections;
};

class RealDescriptor : public testing::TestWithParam<RealDescriptorCase>
{
};

TEST_P(RealDescriptor, GivesTheLengthsWorkedOutByHand)
{
    // Each case is checked against the sums written beside it. For the Huion case, one 88-bit
    // field is 11 bytes, plus its id byte gives 12.
    const auto info = ParseReportDescriptor(GetParam().bytes);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->usesReportIds, GetParam().usesReportIds);
    ASSERT_EQ(info->collections.size(), GetParam().collections.size());
    for (std::size_t i = 0; i < info->collections.size(); ++i) {
        // Tags failures with the collection index, since one case holds several collections.
        SCOPED_TRACE(i);
        const auto& caps = info->collections[i].caps;
        const auto& expected = GetParam().collections[i];
        EXPECT_EQ(caps.usagePage, expected.usagePage);
        EXPECT_EQ(caps.usage, expected.usage);
        EXPECT_EQ(caps.inputReportByteLength, expected.input);
        EXPECT_EQ(caps.outputReportByteLength, expected.output);
        // The Maltron vendor collection's feature report is 2 + 6 bits, one byte, so 2. Its output
        // report is 1 + 1 + 6 bits, also one byte, so 2.
        EXPECT_EQ(caps.featureReportByteLength, expected.feature);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealDescriptor,
    testing::Values(
        // primax-keyboard.bin: no ids; in 8 modifier bits + a byte + six key bytes, out 3 LED bits + 5 padding.
        RealDescriptorCase{"PrimaxKeyboard",
                           {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15,
                            0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01,
                            0x81, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x03, 0x75, 0x01, 0x95, 0x03, 0x91,
                            0x02, 0x95, 0x01, 0x75, 0x05, 0x91, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x19,
                            0x00, 0x2A, 0xFF, 0x00, 0x05, 0x07, 0x75, 0x08, 0x95, 0x06, 0x81, 0x00, 0xC0},
                           false,
                           {{0x01, 0x06, 9, 2, 0}}},
        // maltron-l90-keyboard.bin: three collections. System control (report 2: 3 bits + 5 padding),
        // consumer (report 3: one 16-bit usage), vendor (report 4: 16 bits in, 2 + 6 bits feature,
        // 1 + 1 + 6 bits out).
        RealDescriptorCase{
            "MaltronL90Keyboard",
            {0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, 0x02, 0x75, 0x01, 0x95, 0x01, 0x15, 0x00, 0x25, 0x01, 0x09, 0x82,
             0x81, 0x06, 0x09, 0x82, 0x81, 0x06, 0x09, 0x83, 0x81, 0x06, 0x75, 0x05, 0x81, 0x01, 0xC0, 0x05, 0x0C, 0x09,
             0x01, 0xA1, 0x01, 0x85, 0x03, 0x95, 0x01, 0x75, 0x10, 0x19, 0x00, 0x2A, 0xFF, 0x7F, 0x81, 0x00, 0xC0, 0x06,
             0x7F, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x04, 0x95, 0x01, 0x75, 0x10, 0x19, 0x00, 0x2A, 0xFF, 0x7F, 0x81,
             0x00, 0x75, 0x02, 0x25, 0x02, 0x09, 0x90, 0xB1, 0x02, 0x75, 0x06, 0xB1, 0x01, 0x75, 0x01, 0x25, 0x01, 0x05,
             0x08, 0x09, 0x2A, 0x91, 0x02, 0x09, 0x4B, 0x91, 0x02, 0x75, 0x06, 0x95, 0x01, 0x91, 0x01, 0xC0},
            true,
            {{0x01, 0x80, 2, 0, 0}, {0x0C, 0x01, 3, 0, 0}, {0xFF7F, 0x01, 3, 2, 2}}},
        // huion-vendor-interface.bin: report 8 with one 88-bit field.
        RealDescriptorCase{"HuionVendorInterface",
                           {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x08, 0x75, 0x58, 0x95, 0x01, 0x09, 0x01,
                            0x81, 0x02, 0xC0},
                           true,
                           {{0xFF00, 0x01, 12, 0, 0}}},
        // quinheng-pcsensor-footswitch-vendor.bin: no ids; eight bytes in and, with the same globals, out.
        RealDescriptorCase{"FootswitchVendor",
                           {0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x09, 0x01, 0x15, 0x00, 0x25, 0xFF,
                            0x95, 0x08, 0x75, 0x08, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0},
                           false,
                           {{0x01, 0x00, 9, 9, 0}}}),
    [](const testing::TestParamInfo<RealDescriptorCase>& tested) { return tested.param.name; });

TEST(HidDescriptor, EveryCollectedRealDescriptorParses)
{
    // FW_TESTDATA_DIR comes from the build; without the folder the test is skipped rather than
    // failed.
    const std::filesystem::path folder = std::filesystem::path(FW_TESTDATA_DIR) / "hid-descriptors";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "no descriptors in " << folder;
    }
    int parsed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Only .bin files are descriptors; any other file in the folder is passed over.
        if (entry.path().extension() != ".bin") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const Descriptor bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const auto info = ParseReportDescriptor(bytes);
        // ASSERT stops at the first file that fails to parse, and the trace above names that file.
        ASSERT_TRUE(info.has_value());
        EXPECT_FALSE(info->collections.empty());
        ++parsed;
    }
    // Requiring at least one parse keeps a folder with no .bin files from passing silently.
    EXPECT_GT(parsed, 0);
}

struct MalformedCase
{
    std::string name;
    Descriptor bytes;
};

class HidDescriptorRefuses : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(HidDescriptorRefuses, Malformed)
{
    // Every malformed input must give an empty result, not a partial parse.
    EXPECT_FALSE(ParseReportDescriptor(GetParam().bytes).has_value());
}

// Builds a valid vendor descriptor with the given number of Push items and no Pop, so only the
// push count decides whether it parses.
Descriptor PushedTimes(std::size_t pushes)
{
    Descriptor bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
    bytes.insert(bytes.end(), pushes, 0xA4);
    bytes.insert(bytes.end(), {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0});
    return bytes;
}

Descriptor Truncated(const Descriptor& whole, std::size_t drop)
{
    // drop must not exceed the size, or the end iterator would move before the start.
    return Descriptor(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(drop));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HidDescriptorRefuses,
    testing::Values(
        MalformedCase{"Empty", {}},
        MalformedCase{"TruncatedOneByteItem", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0, 0x05}},
        MalformedCase{"TruncatedTwoByteItem", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0, 0x26, 0xFF}},
        MalformedCase{"TruncatedFourByteItem", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0, 0x27, 0x01, 0x02}},
        MalformedCase{"TruncatedBootKeyboard", Truncated(kBootKeyboard, 2)},
        MalformedCase{"LongItem", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xFE, 0x02, 0x10, 0xAA, 0xBB, 0xC0}},
        MalformedCase{"PushOverflow", PushedTimes(platform::kMaxGlobalStack + 1)},
        MalformedCase{"PopWithoutPush", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xB4, 0xC0}},
        MalformedCase{"CollectionNeverClosed",
                      {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}},
        MalformedCase{"EndWithoutCollection", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0, 0xC0}},
        MalformedCase{"ReportIdZero", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x00, 0xC0}},
        MalformedCase{"ReportIdAbove255", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x86, 0x00, 0x01, 0xC0}},
        MalformedCase{
            "ReportTooLong",
            {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0xFF, 0x97, 0xFF, 0xFF, 0x00, 0x00, 0x81, 0x02, 0xC0}},
        MalformedCase{"NoCollection", {0x05, 0x01, 0x09, 0x06, 0x75, 0x08}}),
    [](const testing::TestParamInfo<MalformedCase>& tested) { return tested.param.name; });

TEST(HidDescriptor, PushUpToTheLimitIsAccepted)
{
    Descriptor bytes = PushedTimes(platform::kMaxGlobalStack);
    // Pushes left unpopped at the end are not an error on their own.
    EXPECT_TRUE(ParseReportDescriptor(bytes).has_value());
}

} // namespace
