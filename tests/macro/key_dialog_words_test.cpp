/*
 * Tests how key-dialog choices become a button record's action and how they are read back: hot
 * keys, mouse repeats, key repeats, the numbers typed into repeat edits, and the text each
 * assignment mode shows. Each case writes a record through WriteHotKey, WriteMouseRepeat or
 * WriteKeyRepeat. It then checks the action's kind, repeat count and event words, and the text
 * AssignmentText builds from the built-in English strings. Finally it reads the choice back with
 * HotKeyOf, KeyRepeatOf or MouseRepeatOf. The mode index passed to AssignmentText selects hot key
 * (0), mouse repeat (1), key repeat (2) or macro (3 and 4).
 */
#include "core/language.h"
#include "device/action_catalogue.h"
#include "device/key_tables.h"
#include "macro/key_dialog_words.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace macro {
namespace {

// This is the F key's press word, its HID usage 0x09 with no flag bits set.
constexpr MacroEvent kKeyF = 0x0009;

std::string English(int row)
{
    // This looks up a row of the built-in English table and is passed to AssignmentText to resolve
    // its labels.
    return core::BuiltInTable(core::LanguageId::English)->Row(row);
}

ButtonRecord WithAction(device::ActionKind kind, std::uint8_t repeat, std::vector<MacroEvent> words)
{
    ButtonRecord record;
    record.SetAction(device::KeyAction(kind, 0, repeat, words));
    return record;
}

struct HotKeyCase
{
    const char* what;
    HotKeyChoice choice;
    std::vector<MacroEvent> words;
    std::string text;
};

TEST(KeyDialogWords, HotKeyWordsAndText)
{
    // A hot key always has five words, one slot each for Ctrl, Shift, Alt and Win, then the key. A
    // set modifier's slot holds 0x0100, 0x0200, 0x0400 or 0x0800, and an unset one holds 0. The
    // "none" choice zeroes all four slots even when they were ticked.
    const std::vector<HotKeyCase> cases = {
        {"Ctrl+Alt+F", {false, {true, false, true, false}, kKeyF}, {0x0100, 0, 0x0400, 0, kKeyF}, "Ctrl+Alt+F"},
        {"None clears every modifier", {true, {true, true, true, true}, kKeyF}, {0, 0, 0, 0, kKeyF}, "F"},
        {"all four modifiers, no key",
         {false, {true, true, true, true}, 0},
         {0x0100, 0x0200, 0x0400, 0x0800, 0},
         "Ctrl+Shift+Alt+Win"},
    };
    for (const HotKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonRecord record;
        ASSERT_TRUE(WriteHotKey(record, c.choice));
        const device::KeyAction action = record.Action();
        EXPECT_EQ(action.Kind(), 3);
        EXPECT_EQ(action.Repeat(), 0);
        EXPECT_EQ(action.CountByte(), 5);
        EXPECT_EQ(action.Events(), c.words);
        // Besides the words, the record keeps a none byte and one byte per modifier, each 1
        // exactly when its word is nonzero.
        EXPECT_EQ(record.Byte(ButtonRecord::kHotKeyNoneOffset), c.choice.none ? 1 : 0);
        for (std::size_t m = 0; m < 4; ++m) {
            EXPECT_EQ(record.Byte(ButtonRecord::kHotKeyModifiersOffset + m), c.words[m] != 0 ? 1 : 0);
        }
        EXPECT_EQ(AssignmentText(record, 0, English), c.text);
        const HotKeyChoice back = HotKeyOf(record);
        EXPECT_EQ(back.none, c.choice.none);
        EXPECT_EQ(back.key, c.choice.key);
    }
}

TEST(KeyDialogWords, RefusedChoicesLeaveTheRecord)
{
    ButtonRecord record = WithAction(device::ActionKind::Macro, 2, {0x0004, 0x4004});
    const ButtonRecord before = record;
    // A default choice, None with no key, and a key repeat with key 0 are all refused. Each call
    // returns false and leaves the record, including its earlier macro action, equal to the copy
    // taken before.
    EXPECT_FALSE(WriteHotKey(record, HotKeyChoice{}));
    EXPECT_FALSE(WriteHotKey(record, HotKeyChoice{true, {true, true, true, true}, 0}));
    EXPECT_FALSE(WriteKeyRepeat(record, RepeatChoice{0, 0, 30, 5}));
    EXPECT_EQ(record, before);
}

TEST(KeyDialogWords, RepeatWords)
{
    ButtonRecord mouse;
    // Button 1 gives press 0x2002 and release 0x6002, and each is followed by a delay word of
    // 0xC000 plus the speed. Times 0 gives repeat 0.
    WriteMouseRepeat(mouse, RepeatChoice{1, 0, 30, 0});
    EXPECT_EQ(mouse.Action().Kind(), 2);
    EXPECT_EQ(mouse.Action().Repeat(), 0);
    EXPECT_EQ(mouse.Action().Events(), (std::vector<MacroEvent>{0x2002, 0xC000 + 30, 0x6002, 0xC000 + 30}));
    EXPECT_EQ(AssignmentText(mouse, 1, English), "RB Click");

    ButtonRecord middle;
    // Button 2, the middle button, uses 0x2004/0x6004, and speed and times of 255 pass through
    // unchanged.
    WriteMouseRepeat(middle, RepeatChoice{2, 0, 255, 255});
    EXPECT_EQ(middle.Action().Events(), (std::vector<MacroEvent>{0x2004, 0xC0FF, 0x6004, 0xC0FF}));
    EXPECT_EQ(middle.Action().Repeat(), 255);

    // A consumer key keeps its consumer mark in the release word.
    const MacroEvent volumeUp = device::MacroKeyEvent(false, 0x80E9);
    ButtonRecord keys;
    ASSERT_TRUE(WriteKeyRepeat(keys, RepeatChoice{0, volumeUp, 12, 7}));
    EXPECT_EQ(keys.Action().Kind(), 4);
    EXPECT_EQ(keys.Action().Repeat(), 7);
    // The press word is 0x10E9, and the release adds 0x4000 to give 0x50E9. Speed 12 becomes delay
    // word 0xC00C, and times 7 becomes the action's repeat count.
    EXPECT_EQ(keys.Action().Events(), (std::vector<MacroEvent>{0x10E9, 0xC00C, 0x50E9, 0xC00C}));
    EXPECT_EQ(AssignmentText(keys, 2, English), device::KeyNameOfUsage(0x80E9));
    const RepeatChoice back = KeyRepeatOf(keys);
    EXPECT_EQ(back.key, volumeUp);
    EXPECT_EQ(back.speed, 12);
    EXPECT_EQ(back.times, 7);
}

TEST(KeyDialogWords, RebuildingRepeatDialogs)
{
    // Without words every value is 0.
    const RepeatChoice empty = KeyRepeatOf(ButtonRecord{});
    EXPECT_EQ(empty.key, 0);
    EXPECT_EQ(empty.speed, 0);
    EXPECT_EQ(empty.times, 0);
    const RepeatChoice none = MouseRepeatOf(WithAction(device::ActionKind::MouseRepeat, 9, {}));
    EXPECT_EQ(none.button, 0);
    EXPECT_EQ(none.times, 0);
    // The right button wins over the middle one; speed is the delay's low byte.
    const RepeatChoice both = MouseRepeatOf(WithAction(device::ActionKind::MouseRepeat, 4, {0x2006, 0xC1FF, 0x6006}));
    EXPECT_EQ(both.button, 1);
    EXPECT_EQ(both.speed, 0xFF);
    EXPECT_EQ(both.times, 4);
    // A key the tables do not name is not taken.
    EXPECT_EQ(KeyRepeatOf(WithAction(device::ActionKind::KeyRepeat, 0, {0x00FF, 0xC001})).key, 0);
    // The menu's own keyboard-repeat action has no words, only a delay left in its first slot: no key.
    const device::KeyAction* menuAction = device::BuiltInAction("KeyboardRepeat");
    ASSERT_NE(menuAction, nullptr);
    ButtonRecord fresh;
    fresh.SetAction(*menuAction);
    ASSERT_NE(fresh.Action().Word(0), 0);
    const RepeatChoice unset = KeyRepeatOf(fresh);
    EXPECT_EQ(unset.key, 0);
    EXPECT_EQ(unset.speed, 0);
    // Only a key's press names a key.
    EXPECT_EQ(CapturedKeyName(0xC00A), "");
    EXPECT_EQ(CapturedKeyName(0x400A), "");
    EXPECT_EQ(CapturedKeyName(0x2001), "");
    EXPECT_EQ(CapturedKeyName(0x000A), device::KeyNameOfUsage(0x0A));
}

TEST(KeyDialogWords, NumbersFromEdits)
{
    // Text that is empty, has any non-digit (even trailing, as in "12x") or is negative gives 0.
    // Larger values saturate at 255, including ones too large for any integer type.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0},      {"abc", 0},   {"12x", 0},
        {"-5", 0},    {"0", 0},     {"30", 30},
        {"255", 255}, {"256", 255}, {"99999999999999999999", 255},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(RepeatNumber(text), value) << text;
    }
}

TEST(KeyDialogWords, MacroModesShowTheRecordsName)
{
    // Both macro modes (3 and 4) show the record's name instead of describing its words.
    ButtonRecord record;
    record.SetName("Greeting");
    EXPECT_EQ(AssignmentText(record, 3, English), "Greeting");
    EXPECT_EQ(AssignmentText(record, 4, English), "Greeting");
}

} // namespace
} // namespace macro
