#pragma once

#include "core/bytes.h"
#include "device/key_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// One 16-bit word of an action's event list.
//   bits 15..14: 11 delay (bits 13..0 milliseconds), 00 press, 01 release, 10 unused
//   bits 13..12 of a press/release: 00 keyboard (modifier mask in 11..8, usage in 7..0), 01 consumer usage,
//   10 mouse (signed wheel steps in 11..8, button mask in 7..0), 11 device function (press only)
using MacroEvent = std::uint16_t;

enum class EventType
{
    Delay,
    Keyboard,
    Consumer,
    Mouse,
    DeviceFunction,
    Unused,
};

constexpr int kMaxDelayMs = 0x3FFF;
// The marks of a word's kind: a delay, a release (a press has neither), a mouse event; below the two top bits
// a press or release carries its event.
constexpr MacroEvent kDelayMark = 0xC000;
constexpr MacroEvent kReleaseMark = 0x4000;
constexpr MacroEvent kMouseMark = 0x2000;
constexpr MacroEvent kEventBits = 0x3FFF;

namespace mouse_button {
constexpr std::uint8_t kLeft = 0x01;
constexpr std::uint8_t kRight = 0x02;
constexpr std::uint8_t kMiddle = 0x04;
constexpr std::uint8_t kBack = 0x08;
constexpr std::uint8_t kForward = 0x10;
constexpr std::uint8_t kTiltRight = 0x40;
constexpr std::uint8_t kTiltLeft = 0x80;
} // namespace mouse_button

enum class DeviceFunction : std::uint8_t
{
    ReportRateCycle = 0x01,
    ReportRateUp = 0x02,
    ReportRateDown = 0x03,
    DpiCycle = 0x04,
    DpiUp = 0x05,
    DpiDown = 0x06,
    Shift = 0x07,
    LaunchProgram = 0x80,
    TypeText = 0xC0,
    OpenProgram = 0xF0,
    ProfileCycle = 0xF1,
    ProfileUp = 0xF2,
    ProfileDown = 0xF3,
};

constexpr EventType EventTypeOf(MacroEvent word)
{
    switch (word >> 14) {
    case 3:
        return EventType::Delay;
    case 2:
        return EventType::Unused;
    default:
        break;
    }
    switch ((word >> 12) & 3) {
    case 0:
        return EventType::Keyboard;
    case 1:
        return EventType::Consumer;
    case 2:
        return EventType::Mouse;
    default:
        return (word >> 14) == 0 ? EventType::DeviceFunction : EventType::Unused;
    }
}

constexpr bool IsReleaseEvent(MacroEvent word)
{
    return (word >> 14) == 1;
}
constexpr MacroEvent DelayEvent(int milliseconds)
{
    const int clamped = milliseconds < 1 ? 1 : (milliseconds > kMaxDelayMs ? kMaxDelayMs : milliseconds);
    return static_cast<MacroEvent>(kDelayMark | clamped);
}
constexpr int DelayOf(MacroEvent word)
{
    return word & kEventBits;
}
constexpr MacroEvent KeyEvent(bool release, std::uint8_t modifiers, std::uint8_t usage)
{
    return static_cast<MacroEvent>((release ? kReleaseMark : 0) | ((modifiers & 0x0F) << 8) | usage);
}
constexpr MacroEvent ConsumerEvent(bool release, std::uint16_t usage)
{
    return static_cast<MacroEvent>((release ? kReleaseMark : 0) | 0x1000 | (usage & 0x0FFF));
}
constexpr MacroEvent MouseEvent(bool release, int wheelSteps, std::uint8_t buttons)
{
    return static_cast<MacroEvent>((release ? kReleaseMark : 0) | kMouseMark | ((wheelSteps & 0x0F) << 8) | buttons);
}
// The release of a key's press word.
constexpr MacroEvent ReleaseOf(MacroEvent press)
{
    return static_cast<MacroEvent>((press & kEventBits) | kReleaseMark);
}
constexpr MacroEvent FunctionEvent(DeviceFunction function)
{
    return static_cast<MacroEvent>(0x3000 | static_cast<std::uint8_t>(function));
}
constexpr std::uint8_t ModifiersOf(MacroEvent word)
{
    return static_cast<std::uint8_t>((word >> 8) & 0x0F);
}
constexpr std::uint8_t KeyUsageOf(MacroEvent word)
{
    return static_cast<std::uint8_t>(word);
}
constexpr std::uint16_t ConsumerUsageOf(MacroEvent word)
{
    return static_cast<std::uint16_t>(word & 0x0FFF);
}
constexpr int WheelStepsOf(MacroEvent word)
{
    const int nibble = (word >> 8) & 0x0F;
    return nibble >= 8 ? nibble - 16 : nibble;
}
constexpr std::uint8_t ButtonsOf(MacroEvent word)
{
    return static_cast<std::uint8_t>(word);
}

// Launch and type-text words carry the key's index: low nibble in bits 3..0, high nibble in bits 11..8, so
// the keyboard can say which key's path or text it wants.
constexpr MacroEvent MergeKeyIndex(MacroEvent word, int keyIndex)
{
    return static_cast<MacroEvent>(word | (keyIndex & 0x0F) | (((keyIndex >> 4) & 0x0F) << 8));
}
constexpr int KeyIndexOfFunctionEvent(MacroEvent word)
{
    return (word & 0x0F) | (((word >> 8) & 0x0F) << 4);
}

// A key press or release in a macro: keyboard usages (1..255) or consumer usages marked with 0x8000,
// keeping the low 12 bits of the code.
constexpr MacroEvent MacroKeyEvent(bool release, std::uint16_t usageCode)
{
    return static_cast<MacroEvent>((release ? kReleaseMark : 0) | ((usageCode & 0x8000) != 0 ? 0x1000 : 0) |
                                   (usageCode & 0x0FFF));
}
// The usage code of a keyboard or consumer word as the key tables name it (consumer usages with 0x8000).
constexpr std::uint16_t UsageCodeOf(MacroEvent word)
{
    return EventTypeOf(word) == EventType::Consumer ? static_cast<std::uint16_t>(0x8000 | (word & 0x0FFF))
                                                    : static_cast<std::uint16_t>(word & 0x0FFF);
}

enum class ActionKind : std::uint8_t
{
    Mouse = 0,
    MouseRepeat = 2,
    HotKey = 3,
    KeyRepeat = 4,
    Multimedia = 5,
    Editing = 6,
    System = 7,
    Macro = 8,
    Device = 9,
};

// What a key does, as the keyboard stores it per key (254 bytes).
class KeyAction
{
public:
    static constexpr std::size_t kSize = 254;
    static constexpr std::size_t kKindOffset = 0;
    static constexpr std::size_t kNameRowOffset = 1;
    static constexpr std::size_t kRepeatOffset = 2;
    static constexpr std::size_t kCountOffset = 3;
    static constexpr std::size_t kEventsOffset = 4;
    static constexpr int kMaxEvents = 125;
    static constexpr std::uint8_t kKindMask = 0x7F;
    // Macros only: play until the key is pressed again.
    static constexpr std::uint8_t kUntilPressFlag = 0x80;

    KeyAction() = default;
    KeyAction(ActionKind kind, std::uint8_t nameRow, std::uint8_t repeat, std::span<const MacroEvent> events);

    // The first kSize bytes of data; none when data is shorter.
    static std::optional<KeyAction> FromBytes(core::Bytes data);
    core::Bytes Bytes() const { return bytes_; }
    core::MutableBytes MutableBytes() { return bytes_; }

    std::uint8_t KindByte() const { return bytes_[kKindOffset]; }
    void SetKindByte(std::uint8_t value) { bytes_[kKindOffset] = value; }
    int Kind() const { return bytes_[kKindOffset] & kKindMask; }
    bool Is(ActionKind kind) const { return Kind() == static_cast<int>(kind); }
    bool UntilPress() const { return (bytes_[kKindOffset] & kUntilPressFlag) != 0; }
    void SetUntilPress(bool on);

    std::uint8_t NameRow() const { return bytes_[kNameRowOffset]; }
    void SetNameRow(std::uint8_t row) { bytes_[kNameRowOffset] = row; }
    std::uint8_t Repeat() const { return bytes_[kRepeatOffset]; }
    void SetRepeat(std::uint8_t repeat) { bytes_[kRepeatOffset] = repeat; }
    // The stored count byte as it stands, and the number of words that count (never above kMaxEvents).
    std::uint8_t CountByte() const { return bytes_[kCountOffset]; }
    int EventCount() const;

    // Any of the 125 word slots, counted or not; 0 outside 0..124.
    MacroEvent Word(int slot) const;
    void SetWord(int slot, MacroEvent word);
    std::vector<MacroEvent> Events() const;
    // Writes the words and the count; the slots after them keep what they held. False (and no change) for
    // more than kMaxEvents words.
    [[nodiscard]] bool SetEvents(std::span<const MacroEvent> events);
    // Same kind (7 bits), repeat, count and counted words.
    bool SameEventsAs(const KeyAction& other) const;
    // Makes an action from outside (a file or a keyboard) safe to keep, show and send: a count above kMaxEvents
    // becomes kMaxEvents, and words of unknown kinds leave the list (the words after them move up, the slots they
    // leave are cleared). Whether anything changed.
    bool Clean();

    bool operator==(const KeyAction&) const = default;

private:
    std::array<std::uint8_t, kSize> bytes_{};
};
static_assert(KeyAction::kEventsOffset + 2 * KeyAction::kMaxEvents == KeyAction::kSize);

// One key's assignment in a profile, and one macro of the macro store (300 bytes): a header the program
// alone uses (macro name and the key dialogs' options), then the key action.
class ButtonRecord
{
public:
    static constexpr std::size_t kSize = 300;
    static constexpr std::size_t kNameOffset = 0;
    static constexpr std::size_t kNameBytes = 32;
    static constexpr std::size_t kNameChars = 15;
    static constexpr std::size_t kRepeatTimesOffset = 32;
    static constexpr std::size_t kRecordFlagsOffset = 33;
    static constexpr std::size_t kFixedDelayOffset = 34;
    static constexpr std::size_t kRepeatModeTimesOffset = 38;
    static constexpr std::size_t kRepeatModeUntilPressOffset = 39;
    static constexpr std::size_t kRepeatModeUntilReleaseOffset = 40;
    static constexpr std::size_t kHotKeyNoneOffset = 41;
    static constexpr std::size_t kHotKeyModifiersOffset = 42;
    static constexpr std::size_t kHotKeyModifierCount = 4;
    static constexpr std::size_t kActionOffset = 46;
    static constexpr std::size_t kHeaderSize = kActionOffset;

    // RecordFlags bits.
    static constexpr std::uint8_t kRecordDelays = 0x01;
    static constexpr std::uint8_t kUseFixedDelay = 0x02;
    static constexpr std::uint8_t kInsertAfter = 0x04;

    ButtonRecord() = default;
    static std::optional<ButtonRecord> FromBytes(core::Bytes data);
    core::Bytes Bytes() const { return bytes_; }
    core::MutableBytes MutableBytes() { return bytes_; }

    // At most 15 characters; the 16th word is only the terminator, whatever a file holds there.
    std::string Name() const;
    std::u16string Name16() const;
    bool HasName() const { return bytes_[0] != 0 || bytes_[1] != 0; }
    // Clears the 32 name bytes and stores at most 15 characters.
    void SetName(std::string_view name);
    void CopyNameFrom(const ButtonRecord& other);

    std::uint8_t RepeatTimes() const { return bytes_[kRepeatTimesOffset]; }
    void SetRepeatTimes(std::uint8_t value) { bytes_[kRepeatTimesOffset] = value; }
    std::uint8_t RecordFlags() const { return bytes_[kRecordFlagsOffset]; }
    void SetRecordFlags(std::uint8_t value) { bytes_[kRecordFlagsOffset] = value; }
    std::int32_t FixedDelay() const { return static_cast<std::int32_t>(core::ReadU32(bytes_, kFixedDelayOffset)); }
    void SetFixedDelay(std::int32_t value)
    {
        core::WriteU32(bytes_, kFixedDelayOffset, static_cast<std::uint32_t>(value));
    }
    std::uint8_t Byte(std::size_t offset) const { return offset < kSize ? bytes_[offset] : 0; }
    void SetByte(std::size_t offset, std::uint8_t value);

    KeyAction Action() const;
    void SetAction(const KeyAction& action);
    // Cleans the record's action (KeyAction::Clean); whether anything changed.
    bool CleanAction();
    // Copies bytes [from, to) of another record.
    void CopyRangeFrom(const ButtonRecord& other, std::size_t from, std::size_t to);

    bool operator==(const ButtonRecord&) const = default;

private:
    std::array<std::uint8_t, kSize> bytes_{};
};
static_assert(ButtonRecord::kActionOffset + KeyAction::kSize == ButtonRecord::kSize);
static_assert(ButtonRecord::kHotKeyModifiersOffset + ButtonRecord::kHotKeyModifierCount == ButtonRecord::kActionOffset);

// Cuts a UTF-16 text to at most maxUnits units without splitting a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view text, std::size_t maxUnits);

// Per key, a launch action's program path and a type-text action's text: 520 UTF-16 units and a zero.
constexpr std::size_t kKeyTextChars = 520;
constexpr std::size_t kKeyTextAreaSize = 2 * (kKeyTextChars + 1);
std::string ReadKeyText(core::Bytes area);
// Clears the area and stores at most 520 units; false when the area is too small.
[[nodiscard]] bool WriteKeyText(core::MutableBytes area, std::string_view text);

// Per profile, one 16-bit code per key index that replaces the key's own function: a keyboard usage, or
// 0x1000 plus a consumer usage; 0 for none.
constexpr std::size_t kCustomKeyTableSize = 2 * kKeyIndexCount;
constexpr std::uint16_t kCustomKeyConsumerFlag = 0x1000;
std::uint16_t CustomKeyOf(core::Bytes table, int keyIndex);
[[nodiscard]] bool StoreCustomKey(core::MutableBytes table, int keyIndex, std::uint16_t code);

} // namespace device
