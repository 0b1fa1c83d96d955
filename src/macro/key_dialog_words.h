#pragma once

#include "device/key_action.h"
#include "device/text_lookup.h"

#include <array>
#include <string>
#include <string_view>

namespace macro {

using device::ButtonRecord;
using device::MacroEvent;

// What the hot-key dialog shows: the "None" box, the four modifier boxes (Ctrl, Shift, Alt, Win) and the
// captured key's press word (0 for none).
struct HotKeyChoice
{
    bool none = false;
    std::array<bool, 4> modifiers{};
    MacroEvent key = 0;
};

// What a repeat dialog shows: the mouse button (0 left, 1 right, 2 middle) or the captured key's press word,
// the delay between press and release in milliseconds and the number of repeats (0: while held).
struct RepeatChoice
{
    int button = 0;
    MacroEvent key = 0;
    int speed = 0;
    int times = 0;
};

inline constexpr std::array<MacroEvent, 4> kHotKeyModifierWords = {0x0100, 0x0200, 0x0400, 0x0800};
inline constexpr std::array<std::uint8_t, 3> kRepeatMouseMasks = {
    device::mouse_button::kLeft, device::mouse_button::kRight, device::mouse_button::kMiddle};
// The captions of the mouse buttons, in choice order.
inline constexpr int kRowLeftClick = 102;

// The name of a captured key's word; empty for a key the tables do not name.
std::string CapturedKeyName(MacroEvent word);
// A speed or times edit read as a number: not a number counts as 0, above 255 as 255.
int RepeatNumber(std::string_view text);

// The dialogs rebuilt from a key's record.
HotKeyChoice HotKeyOf(const ButtonRecord& record);
RepeatChoice MouseRepeatOf(const ButtonRecord& record);
RepeatChoice KeyRepeatOf(const ButtonRecord& record);

// Writes a dialog's choice into the record's action; false (and the record unchanged) when the choice is
// refused: a hot key without key and modifier, a keyboard repeat without key.
[[nodiscard]] bool WriteHotKey(ButtonRecord& record, const HotKeyChoice& choice);
void WriteMouseRepeat(ButtonRecord& record, const RepeatChoice& choice);
[[nodiscard]] bool WriteKeyRepeat(ButtonRecord& record, const RepeatChoice& choice);

// The short text that labels a key set by a key dialog: "Ctrl+Alt+F" for a hot key, the button's caption
// for a mouse repeat, the key's name for a keyboard repeat, the macro's name for the macro modes.
std::string AssignmentText(const ButtonRecord& record, int mode, const device::TextLookup& texts);

} // namespace macro
