/*
 * Checks the built-in action catalogue against a table written out in full. ExpectedBytes rebuilds
 * each item's record from that table: a four-byte header, then little-endian words, then zeros.
 * The first test compares that record byte for byte with what BuiltInAction returns, and the
 * second checks that the catalogue holds exactly the table's item names, each once. The
 * UserKeyUsage tests then check kUserKeyGroups: its caption rows and entry counts, entry codes
 * with separators as zero, captions produced through a row-to-text callback, and the mapping of
 * consumer codes.
 */
#include "device/action_catalogue.h"
#include "device/key_tables.h"

#include <array>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace device {
namespace {

// One catalogue row. The kind, caption row and repeat value fill header bytes 0 to 2, and byte 3
// is the number of words in counted.
struct ExpectedAction
{
    std::string_view item;
    int kind;
    int nameRow;
    int repeat;
    // Only these words are counted in byte 3. For example, MouseBtnLDBClick has four words, so its
    // byte 3 is 4.
    std::vector<std::uint16_t> counted;
    // Words after the counted ones that the record carries anyway.
    std::vector<std::uint16_t> leftover;
};

// The catalogue as the keyboard must receive it, one row per menu item.
const std::vector<ExpectedAction>& ExpectedCatalogue()
{
    // Held in a function-local static so the returned reference stays valid for every test. The
    // three macro-style rows carry 0xC00A only as a leftover word with a count of 0, and
    // KeyDisabled carries no words at all.
    static const std::vector<ExpectedAction> rows = {
        {"MacroManagement", 8, 7, 1, {}, {0xC00A}},
        {"MacroSelect", 8, 7, 1, {}, {0xC00A}},
        {"KeyboardRepeat", 4, 17, 0, {}, {0xC00A}},
        {"MouseBtnRepeat", 2, 18, 0, {}, {0xC00A}},
        {"HotKey", 3, 19, 0, {}, {0xC00A}},
        {"MouseBtnLeft", 0, 13, 0, {0x2001}, {}},
        {"MouseBtnRight", 0, 14, 0, {0x2002}, {}},
        {"MouseBtnMid", 0, 15, 0, {0x2004}, {}},
        {"MouseBtn4B", 0, 20, 0, {0x2008}, {}},
        {"MouseBtn5F", 0, 21, 0, {0x2010}, {}},
        {"MouseBtnLDBClick", 0, 16, 2, {0x2001, 0xC014, 0x6001, 0xC014}, {}},
        {"TiltLeft", 0, 57, 0, {0x2080}, {}},
        {"TiltRight", 0, 58, 0, {0x2040}, {}},
        {"FireButton", 0, 61, 0, {0x2001, 0x6001}, {}},
        {"ScrollUp", 0, 59, 1, {0x2100}, {}},
        {"ScrollDown", 0, 60, 1, {0x2F00}, {}},
        {"MediaCenter", 5, 22, 0, {0x1183}, {}},
        {"PreviousTrack", 5, 23, 0, {0x10B6}, {}},
        {"NextTrack", 5, 24, 0, {0x10B5}, {}},
        {"PlayPause", 5, 25, 0, {0x10CD}, {}},
        {"Stop", 5, 26, 0, {0x10B7}, {}},
        {"Mute", 5, 27, 0, {0x10E2}, {}},
        {"VolInc", 5, 28, 0, {0x10E9}, {}},
        {"VolDec", 5, 29, 0, {0x10EA}, {}},
        {"Copy", 6, 36, 0, {0x0100, 0x0006}, {}},
        {"Cut", 6, 37, 0, {0x0100, 0x001B}, {}},
        {"New", 6, 38, 0, {0x0100, 0x0011}, {}},
        {"Open", 6, 39, 0, {0x0100, 0x0012}, {}},
        {"Paste", 6, 40, 0, {0x0100, 0x0019}, {}},
        {"Print", 6, 41, 0, {0x0100, 0x0013}, {}},
        {"Repeat", 6, 42, 0, {0x0100, 0x001C}, {}},
        {"Save", 6, 43, 0, {0x0100, 0x0016}, {}},
        {"SelectAll", 6, 44, 0, {0x0100, 0x0004}, {}},
        {"Cancel", 6, 45, 0, {0x0100, 0x001D}, {}},
        {"Search", 7, 49, 0, {0x0100, 0x0009}, {}},
        {"MyComputer", 7, 46, 0, {0x1194}, {}},
        {"ACHome", 7, 47, 0, {0x1223}, {}},
        {"CloseWindow", 7, 48, 1, {0x0400, 0x003D, 0xC00A, 0x403D, 0x4400}, {}},
        {"Max", 7, 50, 1, {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x001B, 0xC00A, 0x401B}, {}},
        {"Min", 7, 51, 1, {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x0011, 0xC00A, 0x4011}, {}},
        {"Desktop", 7, 52, 0, {0x0800, 0x0007}, {}},
        {"Execute", 7, 53, 0, {0x0800, 0x0015}, {}},
        {"Calculator", 7, 63, 0, {0x1192}, {}},
        {"Email", 7, 64, 0, {0x118A}, {}},
        {"Favorites", 7, 65, 0, {0x122A}, {}},
        {"WebForward", 7, 66, 0, {0x1225}, {}},
        {"WebBackward", 7, 67, 0, {0x1224}, {}},
        {"WebStop", 7, 68, 0, {0x1226}, {}},
        {"WebRefresh", 7, 69, 0, {0x1227}, {}},
        {"WebSearch", 7, 70, 0, {0x1221}, {}},
        {"DpiCycle", 9, 30, 1, {0x3004}, {}},
        {"DpiInc", 9, 31, 1, {0x3005}, {}},
        {"DpiDec", 9, 32, 1, {0x3006}, {}},
        {"ReportRateCycle", 9, 33, 1, {0x3001}, {}},
        {"ReportRateInc", 9, 34, 1, {0x3002}, {}},
        {"ReportRateDec", 9, 35, 1, {0x3003}, {}},
        {"Shift", 9, 56, 1, {0x3007}, {}},
        {"KeyDisabled", 7, 77, 1, {}, {}},
        {"WindowsKey", 7, 62, 0, {0x0800}, {}},
        {"OpenDriver", 9, 71, 1, {0x30F0}, {}},
        {"ProfileCycle", 9, 73, 1, {0x30F1}, {}},
        {"ProfileUp", 9, 74, 1, {0x30F2}, {}},
        {"ProfileDown", 9, 75, 1, {0x30F3}, {}},
        {"AssignLaunch", 9, 76, 1, {0x3080}, {}},
        {"AssignString", 9, 101, 1, {0x30C0}, {}},

    };
    return rows;
}

// Lays a row out the way a record is expected to look. For MouseBtnLeft {0, 13, 0, {0x2001}} this
// gives 00 0D 00 01, then 01 20 at offsets 4 and 5, and zeros after that.
std::array<std::uint8_t, 254> ExpectedBytes(const ExpectedAction& row)
{
    // Value-initialised, so every byte that no word reaches stays zero. The test compares all 254
    // bytes, so the trailing zeros are checked too.
    std::array<std::uint8_t, 254> bytes{};
    bytes[0] = static_cast<std::uint8_t>(row.kind);
    bytes[1] = static_cast<std::uint8_t>(row.nameRow);
    bytes[2] = static_cast<std::uint8_t>(row.repeat);
    // The count covers the counted words only. Leftover words are written but never counted.
    bytes[3] = static_cast<std::uint8_t>(row.counted.size());
    std::size_t offset = 4;
    // Walks both lists through pointers so the leftover words follow the counted ones with no gap.
    // The longest row, with nine words, ends at offset 22.
    for (const std::vector<std::uint16_t>* words : {&row.counted, &row.leftover}) {
        for (std::uint16_t word : *words) {
            // Low byte first, so 0xC00A is stored as 0A C0.
            bytes[offset] = static_cast<std::uint8_t>(word & 0xFF);
            bytes[offset + 1] = static_cast<std::uint8_t>(word >> 8);
            offset += 2;
        }
    }
    return bytes;
}

TEST(ActionCatalogue, EveryBuiltInActionByteForByte)
{
    for (const ExpectedAction& row : ExpectedCatalogue()) {
        // Looks up the item by its menu name. A null result stops the test and names the missing
        // item.
        const KeyAction* action = BuiltInAction(row.item);
        ASSERT_NE(action, nullptr) << row.item;
        const std::array<std::uint8_t, 254> expected = ExpectedBytes(row);
        const core::Bytes actual = action->Bytes();
        // The record must be exactly the 254-byte size before the loop indexes it.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(actual[i], expected[i]) << row.item << " byte " << i;
        }
    }
}

// Checks that the catalogue holds the table's names and nothing more, with no name repeated.
TEST(ActionCatalogue, HoldsNothingElseAndNoItemTwice)
{
    std::set<std::string_view> expected;
    for (const ExpectedAction& row : ExpectedCatalogue()) {
        expected.insert(row.item);
    }
    std::set<std::string_view> actual;
    for (const CatalogueAction& entry : BuiltInActions()) {
        // insert(...).second is false when a name was already seen, so a repeated catalogue entry
        // fails with its name.
        EXPECT_TRUE(actual.insert(entry.item).second) << entry.item;
    }
    EXPECT_EQ(actual, expected);
    // Names that are not catalogue items, including the empty string, must give null rather than
    // some entry.
    EXPECT_EQ(BuiltInAction("Macro"), nullptr);
    EXPECT_EQ(BuiltInAction(""), nullptr);
}

TEST(UserKeyUsage, GroupsInOrderWithTheirCaptionRows)
{
    // Pairs of caption row and entry count. The last group, row 294, has no entries at all.
    const std::vector<std::pair<int, std::size_t>> groups = {{288, 20}, {289, 12}, {290, 29}, {291, 28},
                                                             {292, 27}, {293, 14}, {294, 0}};
    ASSERT_EQ(kUserKeyGroups.size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(kUserKeyGroups[i].row, groups[i].first) << i;
        EXPECT_EQ(kUserKeyGroups[i].entries.size(), groups[i].second) << i;
        // Group codes are expected to be 0; entry codes are checked separately.
        EXPECT_EQ(kUserKeyGroups[i].code, 0) << i;
    }
}

// Lists a group's entry codes in menu order. Separators show up as their code of 0.
std::vector<std::uint16_t> CodesOf(std::size_t group)
{
    std::vector<std::uint16_t> codes;
    for (const UserKeyEntry& entry : kUserKeyGroups[group].entries) {
        codes.push_back(entry.code);
    }
    return codes;
}

TEST(UserKeyUsage, EntryCodesWithSeparatorsAsZero)
{
    // The zeros mark separator positions. For example, group 0 has separators at index 8 and index
    // 12.
    const std::vector<std::vector<std::uint16_t>> codes = {
        {0x1183, 0x10B6, 0x10B5, 0x10CD, 0x10B7, 0x10E2, 0x10E9, 0x10EA, 0,      0x1194,
         0x1192, 0x118A, 0,      0x1223, 0x122A, 0x1225, 0x1224, 0x1226, 0x1227, 0x1221},
        {0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45},
        {0x28, 0x29, 0x2A, 0x2B, 0x46, 0x49, 0x4C, 0x48, 0x65, 0x39, 0x47, 0,    0x52, 0x51, 0x50,
         0x4F, 0x4A, 0x4D, 0x4B, 0x4E, 0,    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7},
        {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0,    0x53, 0x59, 0x5A,
         0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x57, 0x56, 0x55, 0x54, 0x58},
        {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11,
         0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x2C},
        {0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0, 0x32, 0x64},
        {},
    };
    for (std::size_t g = 0; g < codes.size(); ++g) {
        EXPECT_EQ(CodesOf(g), codes[g]) << "group " << g;
    }
}

// Turns a caption row into "row<n>" so a test can see which row a caption was taken from.
std::string RowText(int row)
{
    return "row" + std::to_string(row);
}

// Builds the captions a group would show, writing separators as "-" so their positions can be
// checked.
std::vector<std::string> CaptionsOf(std::size_t group)
{
    std::vector<std::string> captions;
    for (const UserKeyEntry& entry : kUserKeyGroups[group].entries) {
        // Separators are tested first, so UserKeyEntryCaption is only asked about real entries.
        captions.push_back(entry.IsSeparator() ? "-" : UserKeyEntryCaption(entry, RowText));
    }
    return captions;
}

TEST(UserKeyUsage, CaptionsFromRowsFixedTextsOrKeyNames)
{
    // Group 0 gets its captions through the row callback. Groups 1 to 5 use fixed key names that
    // never go through the callback.
    EXPECT_EQ(CaptionsOf(0), (std::vector<std::string>{"row22", "row23", "row24", "row25", "row26", "row27", "row28",
                                                       "row29", "-",     "row46", "row63", "row64", "-",     "row47",
                                                       "row65", "row66", "row67", "row68", "row69", "row70"}));
    EXPECT_EQ(CaptionsOf(1),
              (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}));
    EXPECT_EQ(CaptionsOf(2),
              (std::vector<std::string>{"Enter",  "Esc",      "Backspace", "TAB",      "PrintScreen", "Insert",
                                        "Delete", "Pause",    "Menu",      "CapsLock", "ScrollLock",  "-",
                                        "Up",     "Down",     "Left",      "Right",    "Home",        "End",
                                        "PageUp", "PageDown", "-",         "L-CTRL",   "L-SHIFT",     "L-ALT",
                                        "L-WIN",  "R-CTRL",   "R-SHIFT",   "R-ALT",    "R-WIN"}));
    EXPECT_EQ(CaptionsOf(3),
              (std::vector<std::string>{"1",      "2",      "3",      "4",      "5",       "6",      "7",
                                        "8",      "9",      "0",      "-",      "NumLock", "NPAD 1", "NPAD 2",
                                        "NPAD 3", "NPAD 4", "NPAD 5", "NPAD 6", "NPAD 7",  "NPAD 8", "NPAD 9",
                                        "NPAD 0", "NPAD .", "NPAD +", "NPAD -", "NPAD *",  "NPAD /", "NPAD Enter"}));
    const std::vector<std::string> basic = CaptionsOf(4);
    // 27 entries: A to Z, then Spacebar.
    ASSERT_EQ(basic.size(), 27u);
    EXPECT_EQ(basic[0], "A");
    EXPECT_EQ(basic[25], "Z");
    EXPECT_EQ(basic[26], "Spacebar");
    // "-_" here is a key name, while the plain "-" at index 11 is the separator.
    EXPECT_EQ(CaptionsOf(5), (std::vector<std::string>{"-_", "=+", "[{", "]}", "\\|", ";:", "'\"", "`~", ",<", ".>",
                                                       "/?", "-", "Non-US # and ~", "Non-US \\ and |"}));
}

TEST(UserKeyUsage, ConsumerCodesAreNamedAsConsumerUsages)
{
    // Consumer codes 0x10xx and 0x11xx map to 0x80xx and 0x81xx. 0x003A comes back unchanged.
    EXPECT_EQ(UsageOfCustomKey(0x10E2), 0x80E2);
    EXPECT_EQ(UsageOfCustomKey(0x1183), 0x8183);
    EXPECT_EQ(UsageOfCustomKey(0x003A), 0x003A);
    // An entry with row -1 gets its caption from its code, here "Mute", instead of from a row.
    const UserKeyEntry unnamedConsumer{-1, 0x10E2};
    EXPECT_EQ(UserKeyEntryCaption(unnamedConsumer, RowText), "Mute");
    EXPECT_EQ(UserKeyEntryCaption(UserKeyEntry{}, RowText), "");
    // A default entry gives an empty caption, and so does an empty lookup callback even for an
    // entry that has a row.
    EXPECT_EQ(UserKeyEntryCaption(UserKeyEntry{5, 0x3A}, {}), "");
}

} // namespace
} // namespace device
