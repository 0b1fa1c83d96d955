/*
 * Checks the key naming tables and the lookups built on them: 126 key id names, side light element
 * names, and key map bytes turned into matrix positions and key indices. It also covers colour and
 * snapshot cell numbers, a 256-row virtual-key table, and a scan-code table with plain, extended
 * and consumer cells plus reverse indexes. Name lookups can prefer a system name source set
 * through SetKeyNameSource. That source stays set across tests, so KeyNameSourceTest clears it
 * after each one. Menu caption escaping, version text and modifier combination text close the
 * file.
 */
#include "core/text.h"
#include "device/key_tables.h"

#include <array>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace device {
namespace {

// U+FF3C, the fullwidth reverse solidus, shown in place of a plain backslash on one key.
std::string FullWidthBackslash()
{
    return core::Utf16ToUtf8(u"\uFF3C");
}

TEST(KeyIds, ListHoldsEveryNameOnceAtItsId)
{
    // Ids run from 0 to 125 and each name appears once, so a name and its id map both ways.
    ASSERT_EQ(kKeyIdNames.size(), 126u);
    const std::vector<std::tuple<int, std::string_view>> spots = {
        {0, "KEY_ESC"},           {15, "KEY_PAUSEBREAK"},  {50, "KEY_BACK_OBLIQUELINE"},        {70, "KEY_ENTER"},
        {96, "KEY_FN"},           {104, "KEY_NDOT"},       {105, "KEY_NONUS_BACK_OBLIQUELINE"}, {111, "KEY_K56"},
        {122, "KEY_SCROLL_FUNC"}, {125, "KEY_NEXT_TRACK"},
    };
    for (const auto& [id, name] : spots) {
        EXPECT_EQ(KeyIdName(id), name) << id;
        EXPECT_EQ(KeyIdOf(name), id) << name;
    }
    std::set<std::string_view> unique(kKeyIdNames.begin(), kKeyIdNames.end());
    EXPECT_EQ(unique.size(), kKeyIdNames.size());
    // Ids outside 0..125 give an empty name. Lookup by name is case-sensitive, and
    // kEnterExtensionName is not in the list.
    EXPECT_EQ(KeyIdName(-1), "");
    EXPECT_EQ(KeyIdName(126), "");
    EXPECT_EQ(KeyIdOf("key_esc"), -1);
    EXPECT_EQ(KeyIdOf(kEnterExtensionName), -1);
    EXPECT_EQ(KeyIdName(kEnterKeyId), "KEY_ENTER");
}

TEST(KeyIds, DisplayOnlyGroupRepeatsTheLastNineIds)
{
    for (std::size_t i = 0; i < kDisplayOnlyKeyNames.size(); ++i) {
        // The nine display-only names map to ids 117 to 125.
        EXPECT_EQ(KeyIdOf(kDisplayOnlyKeyNames[i]), static_cast<int>(117 + i));
    }
}

TEST(KeyIds, SideLightElementNames)
{
    // Lights run from 1 to 16 and parts from 0 to 3. Part 0 gives the bare name and other parts
    // add "-part".
    const std::vector<std::tuple<int, int, std::string>> cases = {
        {1, 0, "SIDE_LED1"},
        {1, 1, "SIDE_LED1-1"},
        {16, 3, "SIDE_LED16-3"},
        {9, 2, "SIDE_LED9-2"},
        {0, 0, ""},
        {17, 0, ""},
        {1, 4, ""},
        {1, -1, ""},
    };
    for (const auto& [light, part, name] : cases) {
        EXPECT_EQ(SideLightElementName(light, part), name) << light << "/" << part;
    }
}

struct MatrixCase
{
    std::uint8_t mapByte;
    int rows;
    int columns;
    std::optional<MatrixPosition> position;
    int keyIndex;
};

TEST(KeyMatrix, KeyMapBytesGiveMatrixPositionAndKeyIndex)
{
    // Map byte b stands for matrix code b - 1, with position row = code % 8 and column = code / 8.
    // The key index is column * rows + row: byte 10 gives code 9, position (1, 1) and index 1 * 8
    // + 1 = 9, while with six rows byte 9 gives code 8, position (0, 1) and index 1 * 6 + 0 = 6. A
    // row or column beyond the keyboard gives no position.
    const std::vector<MatrixCase> cases = {
        {0, 8, 13, std::nullopt, -1},             // no such key
        {255, 8, 13, std::nullopt, -1},           // matrix code 254 does not exist
        {57, 8, 13, MatrixPosition{0, 7}, -1},    // the Fn key: a position but never assignable
        {104, 8, 13, MatrixPosition{7, 12}, 103}, // last key slot
        {105, 8, 13, std::nullopt, -1},           // column 13 is outside the keyboard
        {1, 8, 13, MatrixPosition{0, 0}, 0},
        {10, 8, 13, MatrixPosition{1, 1}, 9},
        {8, 6, 13, std::nullopt, -1}, // row 7 outside a six-row keyboard
        {8, 6, 18, std::nullopt, -1},
        {9, 6, 18, MatrixPosition{0, 1}, 6},     // index counts the keyboard's own rows
        {105, 8, 14, MatrixPosition{0, 13}, -1}, // index 104: beyond the profile's key slots
    };
    for (const MatrixCase& c : cases) {
        std::array<std::uint8_t, kKeyMapSize> keyMap{};
        keyMap[42] = c.mapByte;
        const KeyboardMatrix matrix{c.rows, c.columns, keyMap};
        // Casting the byte to int makes the failure message print a number instead of a character.
        EXPECT_EQ(MatrixOf(matrix, 42), c.position) << int(c.mapByte);
        EXPECT_EQ(KeyIndexOf(matrix, 42), c.keyIndex) << int(c.mapByte);
    }
}

// Key ids outside the 100-byte map give nothing, while id 99 reads map byte 1 and so gives index
// 0.
TEST(KeyMatrix, KeyIdsOutsideTheMapGiveNothing)
{
    std::array<std::uint8_t, 100> shortMap{};
    shortMap.fill(1);
    const KeyboardMatrix matrix{8, 13, shortMap};
    for (int keyId : {-1, 100, 255, 256, 1000}) {
        EXPECT_FALSE(MatrixOf(matrix, keyId)) << keyId;
        EXPECT_EQ(KeyIndexOf(matrix, keyId), -1) << keyId;
    }
    EXPECT_EQ(KeyIndexOf(matrix, 99), 0);
}

TEST(KeyMatrix, ColourAndSnapshotCells)
{
    // A colour cell is row * 13 + column (2 * 13 + 5 = 31), and a snapshot cell is row * width +
    // column (2 * 21 + 5 = 47).
    EXPECT_EQ(ColourPositionOf(0, 0), 0);
    EXPECT_EQ(ColourPositionOf(7, 12), 103);
    EXPECT_EQ(ColourPositionOf(2, 5), 31);
    EXPECT_EQ(SnapshotPositionOf(2, 5, 21), 47);
    EXPECT_EQ(SnapshotPositionOf(7, 12, 13), 103);
}

TEST(VirtualKeyTable, RowsNamedAfterTheirCodeHaveNoUsage)
{
    // These rows have no key name, so their name is their own code in "0x%02X" form and their
    // usage is 0.
    const std::vector<int> hexRows = {0,   7,   10,  11,  14,  15,  22,  26,  58,  59,  60,  61,  62,  63,
                                      64,  94,  136, 137, 138, 139, 140, 141, 142, 143, 151, 152, 153, 154,
                                      155, 156, 157, 158, 159, 184, 185, 193, 200, 218, 224, 232, 255};
    for (int code : hexRows) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "0x%02X", code);
        EXPECT_EQ(kVirtualKeyNames[code].name, expected) << code;
        EXPECT_EQ(kVirtualKeyNames[code].usage, 0) << code;
    }
    // Every one of the 256 rows has some name.
    for (const KeyName& row : kVirtualKeyNames) {
        EXPECT_FALSE(row.name.empty());
    }
}

TEST(VirtualKeyTable, RowsOfTheTable)
{
    // Usages carrying 0x8000 are consumer usages, such as Mute 0x80E2. Rows 220 and 226 share the
    // name "\\|" but carry usages 0x31 and 0x64.
    const std::vector<std::tuple<int, std::string_view, std::uint16_t>> rows = {
        {1, "VK_LBUTTON", 0},      {16, "VK_SHIFT", 0},    {146, "VK_OEM_NEC_EQUAL/VK_OEM_FJ_JISHO", 0},
        {254, "VK_OEM_CLEAR", 0},  {8, "Backspace", 0x2A}, {21, "KANA/HANGUL", 0x90},
        {25, "HANJA/KANJI", 0x91}, {28, "Conver", 0x8A},   {29, "NonConvert", 0x8B},
        {48, "0", 0x27},           {49, "1", 0x1E},        {57, "9", 0x26},
        {65, "A", 0x04},           {90, "Z", 0x1D},        {93, "Menu", 0x65},
        {96, "NPAD 0", 0x62},      {97, "NPAD 1", 0x59},   {105, "NPAD 9", 0x61},
        {110, "NPAD .", 0x63},     {112, "F1", 0x3A},      {123, "F12", 0x45},
        {124, "F13", 0x68},        {135, "F24", 0x73},     {165, "R-ALT", 0xE6},
        {166, "WWW Back", 0x8224}, {173, "Mute", 0x80E2},  {183, "Calculator", 0x8192},
        {192, "`~", 0x35},         {220, "\\|", 0x31},     {222, "'\"", 0x34},
        {226, "\\|", 0x64},
    };
    for (const auto& [code, name, usage] : rows) {
        EXPECT_EQ(kVirtualKeyNames[code].name, name) << code;
        EXPECT_EQ(kVirtualKeyNames[code].usage, usage) << code;
    }
}

// The two tables name the same keys: every usage of the virtual-key table is found in the scan-code table
// under the same name (the one spelling the tables disagree on is Conver/Convert).
TEST(ScanCodeTable, AgreesWithTheVirtualKeyTable)
{
    for (std::size_t vk = 0; vk < kVirtualKeyNames.size(); ++vk) {
        const KeyName& row = kVirtualKeyNames[vk];
        if (row.usage == 0) {
            continue;
        }
        // The flag decides which reverse index to search, and every nonzero usage must be found in
        // one of them.
        const std::optional<ScanCodeRef> ref = (row.usage & kConsumerUsageFlag) != 0
                                                   ? ScanCodeOfConsumerUsage(row.usage)
                                                   : ScanCodeOfKeyboardUsage(row.usage);
        ASSERT_TRUE(ref) << vk;
        const KeyName& cell = kScanCodeNames[ref->scanCode][static_cast<std::size_t>(ref->variant)];
        EXPECT_EQ(cell.usage, row.usage) << vk;
        if (vk != 28) {
            EXPECT_EQ(cell.name, row.name) << vk;
        }
    }
}

// Each scan code has one cell per ScanVariant, and the extended cell is often a different key:
// 0x1C is Enter and, extended, NPAD Enter. Scan code 0 has an empty plain cell.
TEST(ScanCodeTable, VariantsOfTheTable)
{
    using SV = ScanVariant;
    const std::vector<std::tuple<int, SV, std::string_view, std::uint16_t>> cells = {
        {0x1C, SV::Plain, "Enter", 0x28},
        {0x1C, SV::Extended, "NPAD Enter", 0x58},
        {0x1D, SV::Plain, "L-CTRL", 0xE0},
        {0x1D, SV::Extended, "R-CTRL", 0xE4},
        {0x35, SV::Plain, "/?", 0x38},
        {0x35, SV::Extended, "NPAD /", 0x54},
        {0x37, SV::Plain, "NPAD *", 0x55},
        {0x37, SV::Extended, "PrintScreen", 0x46},
        {0x38, SV::Extended, "R-ALT", 0xE6},
        {0x45, SV::Plain, "Pause", 0x48},
        {0x45, SV::Extended, "NumLock", 0x53},
        {0x47, SV::Plain, "NPAD 7", 0x5F},
        {0x47, SV::Extended, "Home", 0x4A},
        {0x53, SV::Plain, "NPAD .", 0x63},
        {0x53, SV::Extended, "Delete", 0x4C},
        {0x5B, SV::Extended, "L-WIN", 0xE3},
        {0x5D, SV::Extended, "Menu", 0x65},
        {0x64, SV::Plain, "F13", 0x68},
        {0x6E, SV::Plain, "F23", 0x72},
        {0x76, SV::Plain, "F24", 0x73},
        {0x70, SV::Plain, "KANA", 0x88},
        {0x71, SV::Plain, "HANJA/KANJI", 0x91},
        {0x72, SV::Plain, "KANA/HANGUL", 0x90},
        {0x73, SV::Plain, "\\", 0x87},
        {0x79, SV::Plain, "Convert", 0x8A},
        {0x7B, SV::Plain, "NonConvert", 0x8B},
        {0x7D, SV::Plain, "Yen", 0x89},
        {0x10, SV::Consumer, "Prev Track", 0x80B6},
        {0x19, SV::Consumer, "Next Track", 0x80B5},
        {0x32, SV::Consumer, "WWW Home", 0x8223},
        {0x6D, SV::Consumer, "MediaSelect", 0x8183},
        {0x00, SV::Plain, "", 0},
    };
    for (const auto& [scan, variant, name, usage] : cells) {
        const KeyName& cell = kScanCodeNames[scan][static_cast<std::size_t>(variant)];
        EXPECT_EQ(cell.name, name) << std::hex << scan;
        EXPECT_EQ(cell.usage, usage) << std::hex << scan;
    }
}

TEST(ScanCodeTable, ReverseIndexes)
{
    using SV = ScanVariant;
    // The consumer lookup ignores the 0x8000 flag, so 0x00E2 and 0x80E2 find the same cell.
    // Keyboard usages 0, 0xFF and anything above the low byte are not found.
    EXPECT_EQ(ScanCodeOfKeyboardUsage(0x58), (ScanCodeRef{0x1C, SV::Extended}));
    EXPECT_EQ(ScanCodeOfKeyboardUsage(0x04), (ScanCodeRef{0x1E, SV::Plain}));
    EXPECT_EQ(ScanCodeOfKeyboardUsage(0x64), (ScanCodeRef{0x56, SV::Plain}));
    EXPECT_EQ(ScanCodeOfConsumerUsage(0x80E2), (ScanCodeRef{0x20, SV::Consumer}));
    EXPECT_EQ(ScanCodeOfConsumerUsage(0x00E2), (ScanCodeRef{0x20, SV::Consumer}));
    for (std::uint16_t usage : {0x0000, 0x00FF, 0x0100, 0xFFFF}) {
        EXPECT_FALSE(ScanCodeOfKeyboardUsage(usage)) << usage;
    }
    for (std::uint16_t usage : {0x8000, 0x8400, 0x80E3}) {
        EXPECT_FALSE(ScanCodeOfConsumerUsage(usage)) << usage;
    }
}

TEST(KeyNames, UsageToVirtualKey)
{
    // The result pairs a virtual key with an extended flag. NPAD Enter (0x58) is 13 extended and
    // Insert (0x49) is 45 extended, while the numpad usages are not extended.
    const std::vector<std::tuple<std::uint16_t, std::optional<VirtualKey>>> cases = {
        {0x04, VirtualKey{65, false}},    {0x28, VirtualKey{13, false}},  {0x58, VirtualKey{13, true}},
        {0x49, VirtualKey{45, true}},     {0x4A, VirtualKey{36, true}},   {0x52, VirtualKey{38, true}},
        {0x53, VirtualKey{144, false}},   {0x48, VirtualKey{19, false}},  {0x62, VirtualKey{96, false}},
        {0x80E2, VirtualKey{173, false}}, {0x64, VirtualKey{226, false}}, {0x0000, std::nullopt},
        {0x0001, std::nullopt},           {0x8000, std::nullopt},
    };
    for (const auto& [usage, vk] : cases) {
        EXPECT_EQ(UsageToVirtualKey(usage), vk) << std::hex << usage;
    }
}

class KeyNameSourceTest : public ::testing::Test
{
protected:
    void TearDown() override { SetKeyNameSource({}); }
};

TEST_F(KeyNameSourceTest, UsageNamesFromTheTablesWithoutASystemSource)
{
    // With no source, names come from the tables. 0x0087 shows the fullwidth backslash rather than
    // its table cell's "\\", and unknown usages give "".
    const std::vector<std::tuple<std::uint16_t, std::string>> cases = {
        {0x8000, ""},           {0x80E2, "Mute"},
        {0x8192, "Calculator"}, {0x0000, ""},
        {0x0004, "A"},          {0x0058, "NPAD Enter"},
        {0x00E4, "R-CTRL"},     {0x0046, "PrintScreen"},
        {0x0064, "\\|"},        {0x0087, FullWidthBackslash()},
        {0x01FF, ""},           {0x00FF, ""},
        {0x8400, ""},
    };
    for (const auto& [usage, name] : cases) {
        EXPECT_EQ(KeyNameOfUsage(usage), name) << std::hex << usage;
    }
}

TEST_F(KeyNameSourceTest, SystemNamesWinAndTheJisBackslashStaysApart)
{
    struct Call
    {
        int scan;
        bool extended;
        bool sides;
    };
    std::vector<Call> calls;
    // Records each call's arguments so the test can see the retry made when the system has no
    // name.
    SetKeyNameSource([&calls](std::uint8_t scan, bool extended, bool sides) -> std::string {
        calls.push_back({scan, extended, sides});
        if (scan == 0x2C) {
            return "Zed";
        }
        if (scan == 0x36) {
            return extended ? "" : "Right Shift";
        }
        if (scan == 0x73) {
            return "\\";
        }
        if (scan == 0x7D) {
            return core::Utf16ToUtf8(u"\uFFE5");
        }
        return "";
    });
    EXPECT_EQ(KeyNameOfScanCode(0x2C, false, true), "Zed");
    // The system gives no name for extended 0x36, so the lookup asks again with extended and sides
    // both false and gets "Right Shift".
    EXPECT_EQ(KeyNameOfScanCode(0x36, true, false), "Right Shift");
    ASSERT_GE(calls.size(), 3u);
    EXPECT_FALSE(calls.back().extended);
    EXPECT_FALSE(calls.back().sides);
    // A plain backslash from the system on plain 0x73 becomes the fullwidth one, while extended
    // 0x73 keeps it.
    EXPECT_EQ(KeyNameOfScanCode(0x73, false, true), FullWidthBackslash());
    EXPECT_EQ(KeyNameOfScanCode(0x73, true, true), "\\");
    // The yen sign is only replaced on the JIS backslash key.
    EXPECT_EQ(KeyNameOfScanCode(0x7D, false, true), core::Utf16ToUtf8(u"\uFFE5"));
    // No system name: the table's.
    EXPECT_EQ(KeyNameOfScanCode(0x1C, true, true), "NPAD Enter");
    // Scan codes outside 0..127 give an empty name.
    EXPECT_EQ(KeyNameOfScanCode(128, false, true), "");
    EXPECT_EQ(KeyNameOfScanCode(-1, false, true), "");
}

TEST_F(KeyNameSourceTest, ExtendedRightShiftFallsBackToTheTableName)
{
    // Without a system name, extended 0x36 uses its plain R-SHIFT cell, so both calls agree.
    EXPECT_EQ(KeyNameOfScanCode(0x36, true, true), "R-SHIFT");
    EXPECT_EQ(KeyNameOfScanCode(0x36, false, true), "R-SHIFT");
    SetKeyNameSource([](std::uint8_t, bool, bool) { return std::string(); });
    EXPECT_EQ(KeyNameOfScanCode(0x36, true, false), "R-SHIFT");
    // Other extended codes keep their own (empty) table cell.
    EXPECT_EQ(KeyNameOfScanCode(0x2A, true, true), "");
}

TEST_F(KeyNameSourceTest, YenFromTheSystemOnTheJisBackslashKey)
{
    // On the JIS backslash key even a yen sign from the system is shown as the fullwidth
    // backslash, both by scan code and by usage 0x87.
    SetKeyNameSource([](std::uint8_t, bool, bool) { return core::Utf16ToUtf8(u"\uFFE5"); });
    EXPECT_EQ(KeyNameOfScanCode(0x73, false, false), FullWidthBackslash());
    EXPECT_EQ(KeyNameOfUsage(0x87), FullWidthBackslash());
}

TEST(KeyNames, VirtualKeyNamesAfterTheScanCodeRoundTrip)
{
    // The lookup goes from the virtual key through its scan code, so 36 is NPAD 7 when not
    // extended and Home when extended. Virtual key 7 has no scan code and keeps its hex row name
    // with usage 0, and keys outside 0..255 give nothing.
    const std::vector<std::tuple<int, bool, std::string, std::uint16_t>> cases = {
        {65, false, "A", 0x04},        {13, false, "Enter", 0x28},       {13, true, "NPAD Enter", 0x58},
        {36, false, "NPAD 7", 0x5F},   {36, true, "Home", 0x4A},         {46, false, "NPAD .", 0x63},
        {46, true, "Delete", 0x4C},    {45, false, "NPAD 0", 0x62},      {12, false, "NPAD 5", 0x5D},
        {38, false, "NPAD 8", 0x60},   {40, true, "Down", 0x51},         {17, false, "L-CTRL", 0xE0},
        {17, true, "R-CTRL", 0xE4},    {16, false, "L-SHIFT", 0xE1},     {18, true, "R-ALT", 0xE6},
        {161, false, "R-SHIFT", 0xE5}, {21, false, "KANA/HANGUL", 0x90}, {173, false, "Mute", 0x80E2},
        {144, true, "NumLock", 0x53},  {19, false, "Pause", 0x48},       {7, false, "0x07", 0},
        {111, true, "NPAD /", 0x54},   {91, true, "L-WIN", 0xE3},        {-1, false, "", 0},
        {256, false, "", 0},
    };
    for (const auto& [vk, extended, text, usage] : cases) {
        EXPECT_EQ(KeyNameOfVirtualKey(vk, extended), (VirtualKeyName{text, usage})) << vk << " " << extended;
    }
}

TEST(KeyNames, MenuCaptions)
{
    // Every '&' is doubled and a lone "-" gets "&" added. Longer dash strings such as "--" and
    // "-_" are left as they are.
    const std::vector<std::tuple<std::string, std::string>> cases = {
        {"&", "&&"}, {"-", "-&"}, {"A&B", "A&&B"}, {"&&", "&&&&"}, {"--", "--"}, {"-_", "-_"}, {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(MenuCaption(in), out) << in;
    }
}

TEST(KeyNames, VersionTexts)
{
    // Each byte becomes two hex digits joined by a dot, with the high byte's leading zero dropped:
    // 0x0A0F gives "A.0F" and 0x0001 gives "0.01".
    const std::vector<std::tuple<std::uint16_t, std::string>> cases = {
        {0x0001, "0.01"}, {0x0153, "1.53"},  {0x1234, "12.34"}, {0x0000, "0.00"},
        {0x0A0F, "A.0F"}, {0xFFFF, "FF.FF"}, {0x1000, "10.00"},
    };
    for (const auto& [version, text] : cases) {
        EXPECT_EQ(VersionText(version), text) << std::hex << version;
    }
}

TEST(KeyNames, CombinationTexts)
{
    // Modifiers always print in the order Ctrl, Shift, Alt, Win, whatever bits are set. An empty
    // key name leaves no trailing '+'.
    EXPECT_EQ(CombinationText(kModifierCtrl | kModifierShift, "A"), "Ctrl+Shift+A");
    EXPECT_EQ(CombinationText(kModifierWin | kModifierAlt | kModifierShift | kModifierCtrl, "F4"),
              "Ctrl+Shift+Alt+Win+F4");
    EXPECT_EQ(CombinationText(0, "F1"), "F1");
    EXPECT_EQ(CombinationText(kModifierWin, ""), "Win");
}

} // namespace
} // namespace device
