/*
 * Translates between a key's ButtonRecord and the choices shown by the hot-key, mouse-repeat and
 * keyboard-repeat dialogs. The *Of readers rebuild a choice from the record's header bytes and
 * action words. The Write* functions build a fixed word array and pass it to WriteWords, which
 * sets kind, repeat count and events on a copy of the action and stores that copy back. A repeat
 * action is four words: press, delay, release, delay. A hot key is five: the four modifier words,
 * then the key. AssignmentText reuses the readers to label a key by dialog mode.
 */
#include "macro/key_dialog_words.h"

#include "device/key_tables.h"

#include <algorithm>

namespace macro {

namespace {

constexpr int kMaxNumber = 255;
constexpr int kHotKeyWordCount = 5;
constexpr int kRepeatWordCount = 4;

// Clamps to 0..255 before narrowing, so the cast never wraps: 300 becomes 255 and -5 becomes 0.
std::uint8_t Capped(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, kMaxNumber));
}

// The delay of a repeat: the speed as read, 0 included (the edits' minimum is the dialog's business).
MacroEvent RepeatDelay(int speed)
{
    // The speed ends up in the delay word's low byte, which ReadSpeedAndTimes reads back from word
    // 1.
    return static_cast<MacroEvent>(device::kDelayMark | Capped(speed));
}

// Speed and times of a repeat action: the first delay's low byte and the repeat count; none without words.
void ReadSpeedAndTimes(const device::KeyAction& action, RepeatChoice& choice)
{
    // A record without events leaves the choice at its defaults, speed 0 and times 0.
    if (action.EventCount() == 0) {
        return;
    }
    // Word 1 is the first delay written by WriteMouseRepeat or WriteKeyRepeat, so its low byte is
    // the speed given there, after clamping.
    choice.speed = action.Word(1) & 0xFF;
    choice.times = action.Repeat();
}

void WriteWords(ButtonRecord& record, device::ActionKind kind, std::uint8_t repeat, std::span<const MacroEvent> words)
{
    // Works on a copy of the action so that kind, repeat and events all land through the one
    // SetAction call.
    device::KeyAction action = record.Action();
    action.SetKindByte(static_cast<std::uint8_t>(kind));
    action.SetRepeat(repeat);
    // At most five words: always within the action's room.
    static_cast<void>(action.SetEvents(words));
    record.SetAction(action);
}

} // namespace

std::string CapturedKeyName(MacroEvent word)
{
    const device::EventType type = device::EventTypeOf(word);
    // Only keyboard and consumer words are named; a release word gives an empty name, so a
    // captured release never labels the key.
    const bool key = type == device::EventType::Keyboard || type == device::EventType::Consumer;
    return word == 0 || !key || device::IsReleaseEvent(word) ? std::string()
                                                             : device::KeyNameOfUsage(device::UsageCodeOf(word));
}

int RepeatNumber(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    int value = 0;
    for (const char c : text) {
        // Any character other than a digit, a sign or a space included, makes the whole text count
        // as 0.
        if (c < '0' || c > '9') {
            return 0;
        }
        // Capping at 256 inside the loop keeps value from overflowing on long input: "99999" stays
        // at 256 from its third digit on and returns 255.
        value = std::min(kMaxNumber + 1, value * 10 + (c - '0'));
    }
    return std::min(value, kMaxNumber);
}

HotKeyChoice HotKeyOf(const ButtonRecord& record)
{
    HotKeyChoice choice;
    // Any non-zero header byte counts as a checked box.
    choice.none = record.Byte(ButtonRecord::kHotKeyNoneOffset) != 0;
    for (std::size_t m = 0; m < choice.modifiers.size(); ++m) {
        choice.modifiers[m] = record.Byte(ButtonRecord::kHotKeyModifiersOffset + m) != 0;
    }
    // Word 4 is where WriteHotKey puts the key, after the four modifier words.
    const MacroEvent key = record.Action().Word(4);
    // A word that is not a nameable key press reads back as no key.
    choice.key = CapturedKeyName(key).empty() ? 0 : key;
    return choice;
}

RepeatChoice MouseRepeatOf(const ButtonRecord& record)
{
    RepeatChoice choice;
    const device::KeyAction action = record.Action();
    if (action.EventCount() == 0) {
        return choice;
    }
    const MacroEvent press = action.Word(0);
    // Right is tested before middle, so a word with both bits reads as 1; any other mask, left
    // included, reads as 0.
    choice.button =
        (press & device::mouse_button::kRight) != 0 ? 1 : ((press & device::mouse_button::kMiddle) != 0 ? 2 : 0);
    ReadSpeedAndTimes(action, choice);
    return choice;
}

RepeatChoice KeyRepeatOf(const ButtonRecord& record)
{
    RepeatChoice choice;
    const device::KeyAction action = record.Action();
    if (action.EventCount() == 0) {
        return choice;
    }
    const MacroEvent key = action.Word(0);
    choice.key = CapturedKeyName(key).empty() ? 0 : key;
    ReadSpeedAndTimes(action, choice);
    return choice;
}

bool WriteHotKey(ButtonRecord& record, const HotKeyChoice& choice)
{
    std::array<MacroEvent, kHotKeyWordCount> words{};
    bool anyModifier = false;
    for (std::size_t m = 0; m < choice.modifiers.size(); ++m) {
        // With "None" checked, every modifier word is written as 0 whatever its box says.
        const bool chosen = choice.modifiers[m] && !choice.none;
        words[m] = chosen ? kHotKeyModifierWords[m] : 0;
        anyModifier = anyModifier || chosen;
    }
    // The refusal comes before any byte is written, so the record stays unchanged.
    if (choice.key == 0 && !anyModifier) {
        return false;
    }
    words[4] = choice.key;
    for (std::size_t m = 0; m < choice.modifiers.size(); ++m) {
        // The stored boxes follow the words rather than the choice, so with "None" checked all
        // four box bytes become 0.
        record.SetByte(ButtonRecord::kHotKeyModifiersOffset + m, words[m] != 0 ? 1 : 0);
    }
    record.SetByte(ButtonRecord::kHotKeyNoneOffset, choice.none ? 1 : 0);
    WriteWords(record, device::ActionKind::HotKey, 0, words);
    return true;
}

void WriteMouseRepeat(ButtonRecord& record, const RepeatChoice& choice)
{
    // A button outside 0..2 falls back to left.
    const std::size_t button = choice.button >= 0 && choice.button < 3 ? static_cast<std::size_t>(choice.button) : 0;
    const std::uint8_t mask = kRepeatMouseMasks[button];
    // Both delays carry the same speed, so press-to-release and release-to-next-press take equally
    // long.
    const std::array<MacroEvent, kRepeatWordCount> words = {
        device::MouseEvent(false, 0, mask), RepeatDelay(choice.speed), device::MouseEvent(true, 0, mask),
        RepeatDelay(choice.speed)};
    // Times is clamped like the speed, so 400 is stored as 255.
    WriteWords(record, device::ActionKind::MouseRepeat, Capped(choice.times), words);
}

bool WriteKeyRepeat(ButtonRecord& record, const RepeatChoice& choice)
{
    if (choice.key == 0) {
        return false;
    }
    const std::array<MacroEvent, kRepeatWordCount> words = {choice.key, RepeatDelay(choice.speed),
                                                            device::ReleaseOf(choice.key), RepeatDelay(choice.speed)};
    WriteWords(record, device::ActionKind::KeyRepeat, Capped(choice.times), words);
    return true;
}

std::string AssignmentText(const ButtonRecord& record, int mode, const device::TextLookup& texts)
{
    switch (mode) {
    case 0: {
        const HotKeyChoice choice = HotKeyOf(record);
        std::uint8_t modifiers = 0;
        // Bit m of the mask is modifier box m; Ctrl and Alt checked (boxes 0 and 2) give 0b101,
        // which is 5. With "None" checked the loop does not run and the mask stays 0.
        for (std::size_t m = 0; m < choice.modifiers.size() && !choice.none; ++m) {
            modifiers = static_cast<std::uint8_t>(modifiers | (choice.modifiers[m] ? 1u << m : 0u));
        }
        return device::CombinationText(modifiers, CapturedKeyName(choice.key));
    }
    case 1:
        // The button index is added to kRowLeftClick, so right (1) reads row 103; without a lookup
        // the label is empty.
        return texts ? texts(kRowLeftClick + MouseRepeatOf(record).button) : std::string();
    case 2:
        return CapturedKeyName(KeyRepeatOf(record).key);
    default:
        // Any mode other than 0, 1 or 2 shows the record's name.
        return record.Name();
    }
}

} // namespace macro
