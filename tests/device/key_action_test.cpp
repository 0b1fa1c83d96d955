/*
 * Checks the 16-bit macro event words and the fixed-size byte records built from them. A word
 * decodes into its type, its release flag and its fields, and encoders build words from those
 * parts, with delays clamped to 1..16383. A key index can be merged into launch and text words.
 * The tests also cover the 254-byte KeyAction record and its 125-event cap, the ButtonRecord
 * header with its 15-unit UTF-16 name, the 520-character key text area, and the custom key table
 * of one little-endian word per key index. Each test builds its bytes in memory and compares them
 * with fixed words or bytes.
 */
#include "core/text.h"
#include "device/key_action.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace device {
namespace {

// One decoding expectation: the type and release flag that EventTypeOf and IsReleaseEvent must
// return for the word.
struct DecodeCase
{
    MacroEvent word;
    EventType type;
    bool release;
};

TEST(MacroEvents, WordsDecodeToTheirType)
{
    // The pairs 0x2001/0x6001 and 0x0100/0x403D differ in the 0x4000 bit, and only the release
    // flag changes. 0xC014 and 0xFFFF stay non-release Delay words, and 0x7004, 0x8001 and 0xB000
    // must decode as Unused.
    const std::vector<DecodeCase> cases = {
        {0x2001, EventType::Mouse, false},          {0x6001, EventType::Mouse, true},
        {0xC014, EventType::Delay, false},          {0xFFFF, EventType::Delay, false},
        {0x0100, EventType::Keyboard, false},       {0x403D, EventType::Keyboard, true},
        {0x10B6, EventType::Consumer, false},       {0x5183, EventType::Consumer, true},
        {0x30F1, EventType::DeviceFunction, false}, {0x7004, EventType::Unused, true},
        {0x8001, EventType::Unused, false},         {0xB000, EventType::Unused, false},
    };
    for (const DecodeCase& c : cases) {
        // std::hex makes a failure report the word in hex, matching how the cases are written.
        EXPECT_EQ(EventTypeOf(c.word), c.type) << std::hex << c.word;
        EXPECT_EQ(IsReleaseEvent(c.word), c.release) << std::hex << c.word;
    }
}

TEST(MacroEvents, FieldsOfEachKind)
{
    // The delay is the low 14 bits: 0xC014 & 0x3FFF = 0x14 = 20, and 0xFFFF gives 0x3FFF = 16383.
    EXPECT_EQ(DelayOf(0xC014), 20);
    EXPECT_EQ(DelayOf(0xFFFF), 16383);
    // The 0x4000 release bit of 0x4400 must not leak into the modifiers.
    EXPECT_EQ(ModifiersOf(0x4400), kModifierAlt);
    EXPECT_EQ(KeyUsageOf(0x403D), 0x3D);
    // The consumer usage keeps more than the low byte: 0x1183 gives 0x183.
    EXPECT_EQ(ConsumerUsageOf(0x1183), 0x183);
    // Wheel steps are a signed nibble in bits 8..11: 0x1 to 0x7 are 1 to 7, and 0x8 to 0xF are -8
    // to -1 (0x2F00 gives -1).
    EXPECT_EQ(WheelStepsOf(0x2100), 1);
    EXPECT_EQ(WheelStepsOf(0x2F00), -1);
    EXPECT_EQ(WheelStepsOf(0x2800), -8);
    EXPECT_EQ(WheelStepsOf(0x2700), 7);
    EXPECT_EQ(ButtonsOf(0x2080), mouse_button::kTiltLeft);
}

TEST(MacroEvents, EncodersGiveTheKeyboardsWords)
{
    // DelayEvent(0) rises to 1 (0xC001) and 20000 drops to 16383 (0xFFFF). KeyEvent's modifier
    // 0xFF leaves only 0xF in the word (0x0F04), and ConsumerEvent's 0xFFFF is cut to 0xFFF under
    // the 0x5000 bits. MacroKeyEvent turns a 0x8000-flagged usage into a 0x1xxx word and a plain
    // usage into a keyboard word.
    const std::vector<std::pair<MacroEvent, MacroEvent>> cases = {
        {DelayEvent(20), 0xC014},
        {DelayEvent(10), 0xC00A},
        {DelayEvent(0), 0xC001},
        {DelayEvent(20000), 0xFFFF},
        {KeyEvent(false, kModifierCtrl, 0), 0x0100},
        {KeyEvent(true, 0, 0x3D), 0x403D},
        {KeyEvent(false, 0xFF, 0x04), 0x0F04},
        {ConsumerEvent(false, 0x183), 0x1183},
        {ConsumerEvent(true, 0xFFFF), 0x5FFF},
        {MouseEvent(false, 1, 0), 0x2100},
        {MouseEvent(false, -1, 0), 0x2F00},
        {MouseEvent(true, 0, mouse_button::kLeft), 0x6001},
        {FunctionEvent(DeviceFunction::DpiCycle), 0x3004},
        {FunctionEvent(DeviceFunction::ProfileDown), 0x30F3},
        {MacroKeyEvent(false, 0x80E2), 0x10E2},
        {MacroKeyEvent(true, 0x0004), 0x4004},
    };
    for (const auto& [made, expected] : cases) {
        EXPECT_EQ(made, expected) << std::hex << expected;
    }
    // UsageCodeOf reverses MacroKeyEvent. The press word 0x10E2 and the release word 0x50E2 both
    // give back 0x80E2 with its flag, and 0x4004 gives 0x0004.
    EXPECT_EQ(UsageCodeOf(0x10E2), 0x80E2);
    EXPECT_EQ(UsageCodeOf(0x50E2), 0x80E2);
    EXPECT_EQ(UsageCodeOf(0x4004), 0x0004);
}

TEST(MacroEvents, DelaysAreKeptWithin1To16383Milliseconds)
{
    // Each pair is asked, kept. Both -1 and 0 rise to 1 and 16384 falls to 16383, and the word
    // must still decode as Delay, so the clamp never spills into the type bits.
    const std::vector<std::pair<int, int>> cases = {
        {-1, 1}, {0, 1}, {1, 1}, {2, 2}, {16382, 16382}, {16383, 16383}, {16384, 16383},
    };
    for (const auto& [asked, kept] : cases) {
        EXPECT_EQ(DelayOf(DelayEvent(asked)), kept) << asked;
        EXPECT_EQ(EventTypeOf(DelayEvent(asked)), EventType::Delay) << asked;
    }
}

TEST(MacroEvents, KeyIndexMergedIntoLaunchAndTextWords)
{
    // The index's low nibble fills bits 0..3 and its higher bits go from bit 8 up, leaving the
    // 0x80/0xC0 byte alone. For 0x4F, 0x3080 | 0xF | 0x4 << 8 = 0x348F, and for 103 = 0x67, 0x30C0
    // | 0x7 | 0x600 = 0x36C7.
    EXPECT_EQ(MergeKeyIndex(0x3080, 0x4F), 0x348F);
    EXPECT_EQ(MergeKeyIndex(0x3080, 21), 0x3185);
    EXPECT_EQ(MergeKeyIndex(0x30C0, 103), 0x36C7);
    EXPECT_EQ(MergeKeyIndex(0x3080, 0), 0x3080);
    // Every valid key index must survive a merge followed by KeyIndexOfFunctionEvent.
    for (int index = 0; index < kKeyIndexCount; ++index) {
        EXPECT_EQ(KeyIndexOfFunctionEvent(MergeKeyIndex(0x30C0, index)), index);
    }
}

// Byte 0 is the kind (8 for Macro), bytes 1 and 2 take the constructor's two numbers, byte 3 is
// the event count and words start at byte 4, low byte first. So 0x0004 fills bytes 4 and 5 as 04
// 00, and 0x4004 fills bytes 6 and 7 as 04 40.
TEST(KeyActionRecord, LayoutOfTheFields)
{
    const std::vector<MacroEvent> events = {0x0004, 0x4004};
    KeyAction action(ActionKind::Macro, 7, 3, events);
    std::array<std::uint8_t, 254> expected{};
    expected[0] = 8;
    expected[1] = 7;
    expected[2] = 3;
    expected[3] = 2;
    expected[4] = 0x04;
    expected[7] = 0x40;
    expected[6] = 0x04;
    ASSERT_EQ(action.Bytes().size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), action.Bytes().begin()));

    // Until-press is the 0x80 bit of the kind byte. Kind() masks it off, so the action still
    // counts as a Macro while the flag is set.
    action.SetUntilPress(true);
    EXPECT_EQ(action.KindByte(), 0x88);
    EXPECT_EQ(action.Kind(), 8);
    EXPECT_TRUE(action.Is(ActionKind::Macro));
    action.SetUntilPress(false);
    EXPECT_EQ(action.KindByte(), 0x08);
}

// A count byte of 200 asks for more words than the 250 bytes after the header can hold, (254 - 4)
// / 2 = 125. EventCount and Events stop at 125 while CountByte still reports 200, Word answers 0
// outside 0..124, and FromBytes refuses a 253-byte span.
TEST(KeyActionRecord, CountFromAFileNeverReachesBeyondTheWords)
{
    std::array<std::uint8_t, 254> bytes{};
    bytes[3] = 200;
    for (std::size_t i = 4; i < bytes.size(); ++i) {
        bytes[i] = 0x11;
    }
    const std::optional<KeyAction> action = KeyAction::FromBytes(bytes);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->CountByte(), 200);
    EXPECT_EQ(action->EventCount(), 125);
    EXPECT_EQ(action->Events().size(), 125u);
    EXPECT_EQ(action->Word(124), 0x1111);
    EXPECT_EQ(action->Word(125), 0);
    EXPECT_EQ(action->Word(-1), 0);
    EXPECT_FALSE(KeyAction::FromBytes(std::span(bytes).first(253)));
}

// SetEvents writes only the counted words and the count, so word 3 set earlier survives. A
// 126-event list is refused and leaves the whole action equal to its earlier copy.
TEST(KeyActionRecord, SettingEventsKeepsLaterSlotsAndRefusesTooMany)
{
    KeyAction action;
    action.SetWord(3, 0xC00A);
    const std::vector<MacroEvent> two = {0x2001, 0x6001};
    ASSERT_TRUE(action.SetEvents(two));
    EXPECT_EQ(action.EventCount(), 2);
    EXPECT_EQ(action.Word(3), 0xC00A);

    const std::vector<MacroEvent> tooMany(126, 0xC001);
    const KeyAction before = action;
    EXPECT_FALSE(action.SetEvents(tooMany));
    EXPECT_EQ(action, before);
    const std::vector<MacroEvent> full(125, 0xC001);
    EXPECT_TRUE(action.SetEvents(full));
    EXPECT_EQ(action.EventCount(), 125);
}

TEST(KeyActionRecord, AtMost125Events)
{
    struct Case
    {
        std::size_t events;
        bool taken;
        int counted; // after setting, and when a file's count byte says as many
    };
    for (const Case& c : {Case{124, true, 124}, Case{125, true, 125}, Case{126, false, 125}}) {
        KeyAction action;
        EXPECT_EQ(action.SetEvents(std::vector<MacroEvent>(c.events, 0xC001)), c.taken) << c.events;
        // A refused SetEvents leaves a default action, whose count is 0.
        EXPECT_EQ(action.EventCount(), c.taken ? c.counted : 0) << c.events;

        std::array<std::uint8_t, KeyAction::kSize> bytes{};
        // A file count of 126 reads back as 125, the same cap that SetEvents applies.
        bytes[3] = static_cast<std::uint8_t>(c.events);
        const std::optional<KeyAction> read = KeyAction::FromBytes(bytes);
        ASSERT_TRUE(read) << c.events;
        EXPECT_EQ(read->EventCount(), c.counted) << c.events;
        EXPECT_EQ(read->Events().size(), static_cast<std::size_t>(c.counted)) << c.events;
    }
}

// Byte 1 (36 against 0) and word 2, which lies beyond the count of 2, are not compared. The value
// set by SetRepeat, a changed counted word and a different kind each make the actions differ.
TEST(KeyActionRecord, SameEventsComparesOnlyTheCountedWords)
{
    const std::vector<MacroEvent> events = {0x0100, 0x0006};
    const KeyAction a(ActionKind::Editing, 36, 0, events);
    KeyAction b(ActionKind::Editing, 0, 0, events);
    b.SetWord(2, 0xC00A);
    EXPECT_TRUE(a.SameEventsAs(b));
    b.SetRepeat(1);
    EXPECT_FALSE(a.SameEventsAs(b));
    KeyAction c(ActionKind::Editing, 36, 0, events);
    c.SetWord(1, 0x0007);
    EXPECT_FALSE(a.SameEventsAs(c));
    const KeyAction d(ActionKind::System, 36, 0, events);
    EXPECT_FALSE(a.SameEventsAs(d));
}

// The name is UTF-16, two bytes per unit from byte 0, in a 32-byte field. SetName keeps at most 15
// units so that bytes 30 and 31 stay zero, and a shorter name clears everything after it: "Hi"
// uses bytes 0..3 and bytes 4..31 become 0.
TEST(ButtonRecordHeader, NameIsAtMostFifteenCharactersWithAZeroWord)
{
    ButtonRecord record;
    record.SetName("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(record.Name(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(record.Byte(30), 0);
    EXPECT_EQ(record.Byte(31), 0);
    record.SetName("Hi");
    EXPECT_EQ(record.Name(), "Hi");
    for (std::size_t offset = 4; offset < 32; ++offset) {
        EXPECT_EQ(record.Byte(offset), 0) << offset;
    }
    record.SetName("");
    EXPECT_FALSE(record.HasName());
}

TEST(ButtonRecordHeader, NamesKeepAtMostFifteenCharacters)
{
    for (const auto& [length, kept] : std::vector<std::pair<std::size_t, std::size_t>>{{14, 14}, {15, 15}, {16, 15}}) {
        ButtonRecord record;
        record.SetName(std::string(length, 'n'));
        EXPECT_EQ(record.Name(), std::string(kept, 'n')) << length;
        EXPECT_EQ(record.Byte(30), 0) << length;
        EXPECT_EQ(record.Byte(31), 0) << length;
    }
}

// The bytes hold 15 little-endian letters, then 'Z' and 0x12 in the sixteenth unit. Name stops
// after 15 units even without a terminating zero.
TEST(ButtonRecordHeader, GarbageInTheLastNameWordIsNotPartOfTheName)
{
    std::array<std::uint8_t, 300> bytes{};
    for (std::size_t i = 0; i < 15; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>('a' + i);
    }
    bytes[30] = 'Z';
    bytes[31] = 0x12;
    const std::optional<ButtonRecord> record = ButtonRecord::FromBytes(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name(), "abcdefghijklmno");
}

// The 14 letters take bytes 0..27, and the emoji's two units would need bytes 28..31. Keeping only
// the first unit would leave half a pair, so the whole character is dropped and bytes 28 and 29
// stay zero.
TEST(ButtonRecordHeader, NameCutNeverSplitsACharacterPair)
{
    ButtonRecord record;
    // 14 letters and a character outside the basic plane (two UTF-16 units).
    record.SetName("ABCDEFGHIJKLMN\xF0\x9F\x98\x80");
    EXPECT_EQ(record.Name(), "ABCDEFGHIJKLMN");
    EXPECT_EQ(record.Byte(28), 0);
    EXPECT_EQ(record.Byte(29), 0);
}

// Byte 32 is the repeat count and byte 33 holds the flags (the two set here give 5). The fixed
// delay is stored little-endian in bytes 34..37, so 0x01020304 puts 4 at byte 34 and 1 at byte 37.
// The KeyAction follows from byte 46: kind 8 at 46, 7 at 47, count 1 at 49 and word 0xC014 at
// bytes 50 and 51.
TEST(ButtonRecordHeader, FieldsAtTheirOffsets)
{
    ButtonRecord record;
    record.SetRepeatTimes(9);
    record.SetRecordFlags(ButtonRecord::kRecordDelays | ButtonRecord::kInsertAfter);
    record.SetFixedDelay(0x01020304);
    const std::vector<MacroEvent> events = {0xC014};
    record.SetAction(KeyAction(ActionKind::Macro, 7, 1, events));
    EXPECT_EQ(record.Byte(32), 9);
    EXPECT_EQ(record.Byte(33), 5);
    EXPECT_EQ(record.Byte(34), 4);
    EXPECT_EQ(record.Byte(37), 1);
    EXPECT_EQ(record.Byte(46), 8);
    EXPECT_EQ(record.Byte(47), 7);
    EXPECT_EQ(record.Byte(49), 1);
    EXPECT_EQ(record.Byte(50), 0x14);
    EXPECT_EQ(record.Byte(51), 0xC0);
    EXPECT_EQ(record.FixedDelay(), 0x01020304);
    EXPECT_EQ(record.Action().Word(0), 0xC014);
    // A write past the record's end is ignored and a read there answers 0.
    record.SetByte(300, 1);
    EXPECT_EQ(record.Byte(300), 0);

    ButtonRecord other;
    // The range excludes its end, since byte 46 stays 0. The second call's end of 1000 is cut to
    // the record size, which copies the whole action.
    other.CopyRangeFrom(record, 32, 46);
    EXPECT_EQ(other.RepeatTimes(), 9);
    EXPECT_EQ(other.Byte(46), 0);
    other.CopyRangeFrom(record, 46, 1000);
    EXPECT_EQ(other.Action(), record.Action());
}

// Each character is one UTF-16 unit, so 520 characters fill bytes 0..1039 and the zero word sits
// at 1040 and 1041. The second write has 15 units, since ä and ö are one unit each. It must zero
// every byte after its own 30, wiping the 0xEE fill and the earlier text, and an area one byte
// short of kKeyTextAreaSize is refused.
TEST(KeyTexts, AreaHoldsAtMost520CharactersAndAZero)
{
    std::vector<std::uint8_t> area(kKeyTextAreaSize, 0xEE);
    ASSERT_TRUE(WriteKeyText(area, std::string(600, 'x')));
    EXPECT_EQ(ReadKeyText(area), std::string(520, 'x'));
    EXPECT_EQ(area[1040], 0);
    EXPECT_EQ(area[1041], 0);

    ASSERT_TRUE(WriteKeyText(area, "/usr/bin/k\xC3\xA4ytt\xC3\xB6"));
    EXPECT_EQ(ReadKeyText(area), "/usr/bin/k\xC3\xA4ytt\xC3\xB6");
    for (std::size_t i = 2 * 15; i < area.size(); ++i) {
        ASSERT_EQ(area[i], 0) << i;
    }

    std::vector<std::uint8_t> small(kKeyTextAreaSize - 1);
    EXPECT_FALSE(WriteKeyText(small, "x"));
}

// 521 characters are cut to 520, and the zero word always follows the kept characters at byte 2 *
// kept.
TEST(KeyTexts, AtMost520Characters)
{
    for (const auto& [length, kept] :
         std::vector<std::pair<std::size_t, std::size_t>>{{519, 519}, {520, 520}, {521, 520}}) {
        std::vector<std::uint8_t> area(kKeyTextAreaSize, 0xEE);
        ASSERT_TRUE(WriteKeyText(area, std::string(length, 't'))) << length;
        EXPECT_EQ(ReadKeyText(area), std::string(kept, 't')) << length;
        EXPECT_EQ(area[2 * kept], 0) << length;
        EXPECT_EQ(area[2 * kept + 1], 0) << length;
    }
}

// Key index 103 lives in bytes 206 and 207, low byte first. Indices outside 0..103 are refused on
// store and read back as 0, and a 10-byte table cannot hold index 5's bytes 10 and 11.
TEST(CustomKeys, OneLittleEndianCodePerKeyIndex)
{
    std::vector<std::uint8_t> table(kCustomKeyTableSize);
    ASSERT_TRUE(StoreCustomKey(table, 103, 0x10E2));
    EXPECT_EQ(table[206], 0xE2);
    EXPECT_EQ(table[207], 0x10);
    EXPECT_EQ(CustomKeyOf(table, 103), 0x10E2);
    EXPECT_FALSE(StoreCustomKey(table, 104, 1));
    EXPECT_FALSE(StoreCustomKey(table, -1, 1));
    EXPECT_EQ(CustomKeyOf(table, 104), 0);
    std::vector<std::uint8_t> shortTable(10);
    EXPECT_FALSE(StoreCustomKey(shortTable, 5, 1));
}

} // namespace
} // namespace device
