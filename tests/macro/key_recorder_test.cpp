/*
 * Tests the mapping of Linux key codes to Windows keys and the KeyRecorder that turns key strokes
 * into macro event words. The first tests check, for every key of both layouts and two ISO keys,
 * that an evdev code and its X11 code (evdev plus kX11KeyCodeOffset) give one Windows key. That
 * key's name must give the expected HID usage, and its scan code must agree with the key tables.
 * The later tests feed strokes with chosen millisecond times into FakeList. Words follow one
 * scheme: a press is the usage, a release adds 0x4000, and a delay is 0xC000 OR milliseconds.
 */
#include "device/key_tables.h"
#include "device/vq31/layout.h"
#include "device/vq47/layout.h"
#include "macro/recorder/key_codes.h"
#include "macro/recorder/key_recorder.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <map>
#include <string>
#include <vector>

namespace macro {
namespace {

using device::MacroEvent;

// What each key of the keyboards sends on Linux, and the HID usage it stands for, by key id; independent of the
// program's table. Fn (key id 96) sends nothing.
const std::map<int, std::pair<int, std::uint16_t>> kKeysById = {
    {0, {KEY_ESC, 0x29}},         {1, {KEY_F1, 0x3A}},          {2, {KEY_F2, 0x3B}},
    {3, {KEY_F3, 0x3C}},          {4, {KEY_F4, 0x3D}},          {5, {KEY_F5, 0x3E}},
    {6, {KEY_F6, 0x3F}},          {7, {KEY_F7, 0x40}},          {8, {KEY_F8, 0x41}},
    {9, {KEY_F9, 0x42}},          {10, {KEY_F10, 0x43}},        {11, {KEY_F11, 0x44}},
    {12, {KEY_F12, 0x45}},        {13, {KEY_SYSRQ, 0x46}},      {14, {KEY_SCROLLLOCK, 0x47}},
    {15, {KEY_PAUSE, 0x48}},      {16, {KEY_GRAVE, 0x35}},      {17, {KEY_1, 0x1E}},
    {18, {KEY_2, 0x1F}},          {19, {KEY_3, 0x20}},          {20, {KEY_4, 0x21}},
    {21, {KEY_5, 0x22}},          {22, {KEY_6, 0x23}},          {23, {KEY_7, 0x24}},
    {24, {KEY_8, 0x25}},          {25, {KEY_9, 0x26}},          {26, {KEY_0, 0x27}},
    {27, {KEY_MINUS, 0x2D}},      {28, {KEY_EQUAL, 0x2E}},      {29, {KEY_BACKSPACE, 0x2A}},
    {30, {KEY_INSERT, 0x49}},     {31, {KEY_HOME, 0x4A}},       {32, {KEY_PAGEUP, 0x4B}},
    {33, {KEY_NUMLOCK, 0x53}},    {34, {KEY_KPSLASH, 0x54}},    {35, {KEY_KPASTERISK, 0x55}},
    {36, {KEY_KPMINUS, 0x56}},    {37, {KEY_TAB, 0x2B}},        {38, {KEY_Q, 0x14}},
    {39, {KEY_W, 0x1A}},          {40, {KEY_E, 0x08}},          {41, {KEY_R, 0x15}},
    {42, {KEY_T, 0x17}},          {43, {KEY_Y, 0x1C}},          {44, {KEY_U, 0x18}},
    {45, {KEY_I, 0x0C}},          {46, {KEY_O, 0x12}},          {47, {KEY_P, 0x13}},
    {48, {KEY_LEFTBRACE, 0x2F}},  {49, {KEY_RIGHTBRACE, 0x30}}, {50, {KEY_BACKSLASH, 0x31}},
    {51, {KEY_DELETE, 0x4C}},     {52, {KEY_END, 0x4D}},        {53, {KEY_PAGEDOWN, 0x4E}},
    {54, {KEY_KP7, 0x5F}},        {55, {KEY_KP8, 0x60}},        {56, {KEY_KP9, 0x61}},
    {57, {KEY_KPPLUS, 0x57}},     {58, {KEY_CAPSLOCK, 0x39}},   {59, {KEY_A, 0x04}},
    {60, {KEY_S, 0x16}},          {61, {KEY_D, 0x07}},          {62, {KEY_F, 0x09}},
    {63, {KEY_G, 0x0A}},          {64, {KEY_H, 0x0B}},          {65, {KEY_J, 0x0D}},
    {66, {KEY_K, 0x0E}},          {67, {KEY_L, 0x0F}},          {68, {KEY_SEMICOLON, 0x33}},
    {69, {KEY_APOSTROPHE, 0x34}}, {70, {KEY_ENTER, 0x28}},      {71, {KEY_KP4, 0x5C}},
    {72, {KEY_KP5, 0x5D}},        {73, {KEY_KP6, 0x5E}},        {74, {KEY_LEFTSHIFT, 0xE1}},
    {75, {KEY_Z, 0x1D}},          {76, {KEY_X, 0x1B}},          {77, {KEY_C, 0x06}},
    {78, {KEY_V, 0x19}},          {79, {KEY_B, 0x05}},          {80, {KEY_N, 0x11}},
    {81, {KEY_M, 0x10}},          {82, {KEY_COMMA, 0x36}},      {83, {KEY_DOT, 0x37}},
    {84, {KEY_SLASH, 0x38}},      {85, {KEY_RIGHTSHIFT, 0xE5}}, {86, {KEY_UP, 0x52}},
    {87, {KEY_KP1, 0x59}},        {88, {KEY_KP2, 0x5A}},        {89, {KEY_KP3, 0x5B}},
    {90, {KEY_KPENTER, 0x58}},    {91, {KEY_LEFTCTRL, 0xE0}},   {92, {KEY_LEFTMETA, 0xE3}},
    {93, {KEY_LEFTALT, 0xE2}},    {94, {KEY_SPACE, 0x2C}},      {95, {KEY_RIGHTALT, 0xE6}},
    {97, {KEY_COMPOSE, 0x65}},    {98, {KEY_RIGHTMETA, 0xE7}},  {99, {KEY_RIGHTCTRL, 0xE4}},
    {100, {KEY_LEFT, 0x50}},      {101, {KEY_DOWN, 0x51}},      {102, {KEY_RIGHT, 0x4F}},
    {103, {KEY_KP0, 0x62}},       {104, {KEY_KPDOT, 0x63}},
};

// The usage a key code is recorded as, and its scan code as the key tables know it.
void ExpectKeyGives(int evdev, std::uint16_t usage, const std::string& what)
{
    // Four links are checked in a chain: evdev to Windows key, X11 code to the same key, key to a
    // named usage, and usage to the same scan code and extended variant. An ASSERT failure returns
    // from this helper only, so the caller's loop goes on to the next key.
    SCOPED_TRACE(what);
    const std::optional<WindowsKey> key = WindowsKeyOfEvdev(evdev);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(WindowsKeyOfX11(evdev + kX11KeyCodeOffset), key);
    const device::VirtualKeyName named = device::KeyNameOfVirtualKey(key->virtualKey, key->extended);
    EXPECT_EQ(named.usage, usage);
    EXPECT_FALSE(named.text.empty());
    const std::optional<device::ScanCodeRef> scan = device::ScanCodeOfKeyboardUsage(usage);
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(scan->scanCode, key->scanCode);
    EXPECT_EQ(scan->variant == device::ScanVariant::Extended, key->extended);
}

TEST(KeyCodes, EveryKeyOfBothLayoutsGivesItsUsageAndScanCode)
{
    for (const device::PhysicalLayout* layout : {&device::Vq47Layout(), &device::Vq31Layout()}) {
        for (const device::PhysicalKey& key : layout->keys) {
            // Key id 96 sends nothing, so it has no codes to check. Any other key id missing from
            // kKeysById fails the test.
            if (key.keyId == 96) {
                continue;
            }
            const auto found = kKeysById.find(key.keyId);
            ASSERT_NE(found, kKeysById.end()) << device::KeyIdName(key.keyId);
            ExpectKeyGives(found->second.first, found->second.second, std::string(device::KeyIdName(key.keyId)));
        }
    }
}

TEST(KeyCodes, IsoKeysTheKeyboardsLack)
{
    // The key beside left Shift is the non-US backslash; the one left of Enter sends the ANSI backslash's codes.
    ExpectKeyGives(KEY_102ND, 0x64, "102nd key");
    ExpectKeyGives(KEY_BACKSLASH, 0x31, "ISO hash key");
}

TEST(KeyCodes, EveryMappedCodeHasANamedUsageAndOthersNone)
{
    int mapped = 0;
    // The scan runs from -1 through 256 so that codes just outside the usual range are probed too.
    // Every code that maps must have a nonzero usage and a non-empty name, and at least 105 codes
    // must map.
    for (int code = -1; code <= 256; ++code) {
        const std::optional<WindowsKey> key = WindowsKeyOfEvdev(code);
        if (!key) {
            continue;
        }
        ++mapped;
        const device::VirtualKeyName named = device::KeyNameOfVirtualKey(key->virtualKey, key->extended);
        EXPECT_NE(named.usage, 0) << "evdev " << code;
        EXPECT_FALSE(named.text.empty()) << "evdev " << code;
    }
    EXPECT_GE(mapped, 105);
    EXPECT_FALSE(WindowsKeyOfEvdev(KEY_RESERVED).has_value());
    EXPECT_FALSE(WindowsKeyOfX11(0).has_value());
    EXPECT_FALSE(WindowsKeyOfEvdev(KEY_MICMUTE).has_value());
}

// The manager's event list as the recorder sees it: full at 125 events.
struct FakeList : RecordTarget
{
    // words and texts are parallel, and each insert adds one entry to both at the same index.
    std::vector<MacroEvent> words;
    std::vector<std::string> texts;

    int EventCount() const override { return static_cast<int>(words.size()); }
    bool InsertEvent(int index, MacroEvent word, const std::string& text) override
    {
        // Once kMaxEvents words are held, the insert is refused with false and nothing is added.
        if (words.size() >= device::KeyAction::kMaxEvents) {
            return false;
        }
        // A negative or out-of-range index appends, so index 5 with 3 words inserts at 3.
        const std::size_t at = index < 0 || index >= EventCount() ? words.size() : static_cast<std::size_t>(index);
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(at), word);
        texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), text);
        return true;
    }
};

// The manager is active and the capture edit is not focused.
constexpr StrokeContext kActive{true, false};

KeyStroke Stroke(int evdev, bool released, std::uint32_t time)
{
    // The mapping is dereferenced without a check, so only codes that WindowsKeyOfEvdev maps may
    // be passed.
    return KeyStroke{*WindowsKeyOfEvdev(evdev), released, time};
}

// A press word is the key's HID usage (A is 0x04, B is 0x05), and its release adds 0x4000.
constexpr MacroEvent kPressA = 0x0004;
constexpr MacroEvent kReleaseA = 0x4004;
constexpr MacroEvent kPressB = 0x0005;
constexpr MacroEvent kReleaseB = 0x4005;

class Recording : public ::testing::Test
{
protected:
    // Position -1 appends recorded events at the end of the list.
    void Start(RecordOptions options = {}, int position = -1) { recorder.StartRecording(position, options); }
    StrokeOutcome Key(int evdev, bool released, std::uint32_t time)
    {
        return recorder.Take(Stroke(evdev, released, time), kActive, list);
    }

    KeyRecorder recorder;
    FakeList list;
};

TEST_F(Recording, AKeyGivesPressDelayReleaseWithNoDelayBeforeTheFirstEvent)
{
    Start();
    Key(KEY_A, false, 10'000);
    Key(KEY_A, true, 10'120);
    // No delay comes before the first event. The gap of 10,120 − 10,000 = 120 ms becomes 0xC000 |
    // 120, shown as "120 ms".
    EXPECT_EQ(list.words, (std::vector<MacroEvent>{kPressA, 0xC000 | 120, kReleaseA}));
    EXPECT_EQ(list.texts, (std::vector<std::string>{"A", "120 ms", "A"}));
}

TEST_F(Recording, HeldKeyGivesOnePressAndOneReleaseAtMostFiveSecondsApart)
{
    Start();
    Key(KEY_B, false, 0);
    for (std::uint32_t t = 500; t < 9000; t += 33) {
        Key(KEY_B, false, t); // the auto-repeat
    }
    Key(KEY_B, true, 9000);
    // Auto-repeat presses of a key already down add nothing. The 9000 ms gap is capped at 5000 ms.
    EXPECT_EQ(list.words, (std::vector<MacroEvent>{kPressB, 0xC000 | 5000, kReleaseB}));
}

TEST_F(Recording, KeysHeldWhenArmedAndBeforeDeactivationGiveNoRelease)
{
    Key(KEY_A, false, 0); // seen before the recording was armed
    Start();
    // A's press was seen before arming, so its release is dropped. B was pressed while recording,
    // but its release after Deactivated is not recorded, leaving only B's press.
    Key(KEY_A, true, 100);
    EXPECT_TRUE(list.words.empty());
    Key(KEY_B, false, 200);
    recorder.Deactivated();
    Key(KEY_B, true, 300);
    EXPECT_EQ(list.words, (std::vector<MacroEvent>{kPressB}));
}

TEST_F(Recording, DelayOptions)
{
    struct Case
    {
        const char* name;
        RecordOptions options;
        std::vector<MacroEvent> words;
    };
    // The same strokes at 1000, 1007, 1307 and 1308 measure gaps of 7, 300 and 1 ms. A fixed delay
    // replaces each gap with 20, and a fixed 0 is written as 1 ms. With recordDelays off, no delay
    // words appear even when a fixed delay is set.
    const Case cases[] = {
        {"measured", {true, false, 20}, {kPressA, 0xC000 | 7, kPressB, 0xC000 | 300, kReleaseA, 0xC000 | 1, kReleaseB}},
        {"fixed 20", {true, true, 20}, {kPressA, 0xC000 | 20, kPressB, 0xC000 | 20, kReleaseA, 0xC000 | 20, kReleaseB}},
        {"fixed 0 is 1 ms",
         {true, true, 0},
         {kPressA, 0xC000 | 1, kPressB, 0xC000 | 1, kReleaseA, 0xC000 | 1, kReleaseB}},
        {"no delays", {false, true, 20}, {kPressA, kPressB, kReleaseA, kReleaseB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRecorder fresh;
        FakeList events;
        fresh.StartRecording(-1, c.options);
        fresh.Take(Stroke(KEY_A, false, 1000), kActive, events);
        fresh.Take(Stroke(KEY_B, false, 1007), kActive, events);
        fresh.Take(Stroke(KEY_A, true, 1307), kActive, events);
        fresh.Take(Stroke(KEY_B, true, 1308), kActive, events);
        EXPECT_EQ(events.words, c.words);
    }
}

TEST_F(Recording, TheClockWrapsBetweenTwoKeys)
{
    Start();
    Key(KEY_A, false, 0xFFFF'FFF0u);
    Key(KEY_A, true, 0x10);
    // The unsigned difference wraps: 0x10 − 0xFFFFFFF0 is 16 ticks to the wrap plus 16 after it,
    // giving 32 ms.
    EXPECT_EQ(list.words, (std::vector<MacroEvent>{kPressA, 0xC000 | 32, kReleaseA}));
}

TEST_F(Recording, PressOnlyKeysGetAReleaseOfTheirOwn)
{
    struct Case
    {
        int evdev;
        bool delays;
        std::vector<MacroEvent> words;
    };
    // Hangul (0x90) and Hanja (0x91) get a release right after the press, with a 10 ms delay when
    // delays are on. The real release at 40 ms then adds nothing.
    const Case cases[] = {
        {KEY_HANGEUL, true, {0x0090, 0xC000 | 10, 0x4090}},
        {KEY_HANJA, true, {0x0091, 0xC000 | 10, 0x4091}},
        {KEY_HANGEUL, false, {0x0090, 0x4090}},
    };
    for (const Case& c : cases) {
        KeyRecorder fresh;
        FakeList events;
        fresh.StartRecording(-1, RecordOptions{c.delays, false, 20});
        fresh.Take(Stroke(c.evdev, false, 0), kActive, events);
        fresh.Take(Stroke(c.evdev, true, 40), kActive, events);
        EXPECT_EQ(events.words, c.words) << c.evdev;
    }
}

TEST_F(Recording, TheListFillsAtTheHundredAndTwentyFifthEvent)
{
    // With 123 words already held, A's press is the 124th and does not reach the limit.
    list.words.assign(123, 0xC001);
    list.texts.assign(123, "1 ms");
    Start(RecordOptions{false, false, 20});
    EXPECT_FALSE(Key(KEY_A, false, 0).reachedLimit);
    // A press-only key as the 125th event stays without its release.
    const StrokeOutcome last = Key(KEY_HANGEUL, false, 10);
    EXPECT_TRUE(last.reachedLimit);
    EXPECT_EQ(list.words.size(), 125u);
    EXPECT_EQ(list.words.back(), 0x0090);
}

TEST_F(Recording, EventsGoInAtTheInsertionPositionAndMoveItOn)
{
    list.words = {0xC001, 0xC002};
    list.texts = {"1 ms", "2 ms"};
    // Recording starts at position 1, between the two existing delays. Each of the three inserts
    // moves the position on by one, from 1 to 4.
    Start(RecordOptions{true, false, 20}, 1);
    Key(KEY_A, false, 0);
    Key(KEY_A, true, 50);
    EXPECT_EQ(list.words, (std::vector<MacroEvent>{0xC001, kPressA, 0xC000 | 50, kReleaseA, 0xC002}));
    EXPECT_EQ(recorder.InsertionPosition(), 4);
}

TEST(KeyRecorder, WhatIsSwallowedAndWhatIsCaptured)
{
    struct Case
    {
        StrokeContext context;
        bool recording;
        bool swallow;
        std::size_t recorded;
    };
    // The context fields are managerActive then captureFocused. A key is swallowed only when the
    // manager is active and the recorder is either recording or has the capture edit focused. It
    // is recorded only while recording with the capture edit unfocused, even when the manager is
    // inactive.
    const Case cases[] = {
        {{true, false}, true, true, 1}, {{true, false}, false, false, 0}, {{false, false}, true, false, 1},
        {{true, true}, false, true, 0}, {{true, true}, true, true, 0},    {{false, true}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.context.managerActive << c.context.captureFocused << c.recording);
        KeyRecorder recorder;
        FakeList list;
        if (c.recording) {
            recorder.StartRecording(-1, {});
        } else {
            recorder.Arm();
        }
        const StrokeOutcome press = recorder.Take(Stroke(KEY_A, false, 0), c.context, list);
        EXPECT_EQ(press.swallow, c.swallow);
        EXPECT_EQ(list.words.size(), c.recorded);
        // A focused capture edit receives the press as a named word instead of recording it, and a
        // release is never captured.
        EXPECT_EQ(press.captured.has_value(), c.context.captureFocused);
        if (press.captured) {
            EXPECT_EQ(press.captured->name, "A");
            EXPECT_EQ(press.captured->word, kPressA);
        }
        EXPECT_FALSE(recorder.Take(Stroke(KEY_A, true, 5), c.context, list).captured.has_value());
    }
}

TEST(KeyRecorder, ArmingAndDisarming)
{
    KeyRecorder recorder;
    EXPECT_FALSE(recorder.Wanted());
    recorder.StartRecording(3, {});
    EXPECT_TRUE(recorder.Wanted());
    EXPECT_TRUE(recorder.IsRecording());
    // Deactivated keeps the recorder wanted, and only StopRecording clears it.
    recorder.Deactivated();
    EXPECT_TRUE(recorder.Wanted());
    recorder.StopRecording();
    EXPECT_FALSE(recorder.Wanted());
    EXPECT_FALSE(recorder.IsRecording());
}

TEST(RecordOptions, ComeFromTheRecordsFlagsAndFixedDelay)
{
    ButtonRecord record;
    // The kRecordDelays and kUseFixedDelay flags become recordDelays and fixedDelay, and the
    // stored fixed delay becomes fixedDelayMs.
    record.SetRecordFlags(ButtonRecord::kRecordDelays | ButtonRecord::kUseFixedDelay);
    record.SetFixedDelay(35);
    const RecordOptions options = RecordOptions::Of(record);
    EXPECT_TRUE(options.recordDelays);
    EXPECT_TRUE(options.fixedDelay);
    EXPECT_EQ(options.fixedDelayMs, 35);
    // Clearing the flags turns delay recording off.
    record.SetRecordFlags(0);
    EXPECT_FALSE(RecordOptions::Of(record).recordDelays);
}

} // namespace
} // namespace macro
