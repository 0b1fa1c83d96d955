/*
 * KeyAction and ButtonRecord wrap fixed byte arrays of 254 and 300 bytes and read and write fields
 * in place at fixed offsets. A ButtonRecord is a 46-byte header followed by the bytes of one
 * KeyAction, which Action and SetAction copy out and back. A KeyAction holds a kind byte, a name
 * row, a repeat byte and a count byte, then 125 16-bit event slots; Clean drops words of unused
 * kind and clamps the count. The free functions read and store per-key UTF-16 texts and custom key
 * codes in caller-owned areas, cutting texts with CutUtf16 so that no surrogate pair is split.
 */
#include "device/key_action.h"

#include "core/text.h"

#include <algorithm>

namespace device {

// The bytes start zeroed; with more than 125 events SetEvents fails, and the action keeps count 0
// and empty slots.
KeyAction::KeyAction(ActionKind kind, std::uint8_t nameRow, std::uint8_t repeat, std::span<const MacroEvent> events)
{
    bytes_[kKindOffset] = static_cast<std::uint8_t>(kind);
    bytes_[kNameRowOffset] = nameRow;
    bytes_[kRepeatOffset] = repeat;
    (void)SetEvents(events);
}

// Longer input is accepted; only its first 254 bytes are copied.
std::optional<KeyAction> KeyAction::FromBytes(core::Bytes data)
{
    if (data.size() < kSize) {
        return std::nullopt;
    }
    KeyAction action;
    std::copy_n(data.begin(), kSize, action.bytes_.begin());
    return action;
}

void KeyAction::SetUntilPress(bool on)
{
    // Clearing keeps the low 7 bits, the kind itself.
    bytes_[kKindOffset] =
        static_cast<std::uint8_t>(on ? (bytes_[kKindOffset] | kUntilPressFlag) : (bytes_[kKindOffset] & kKindMask));
}

int KeyAction::EventCount() const
{
    // A count byte from outside may hold up to 255; only 125 slots exist.
    return std::min<int>(bytes_[kCountOffset], kMaxEvents);
}

MacroEvent KeyAction::Word(int slot) const
{
    if (slot < 0 || slot >= kMaxEvents) {
        return 0;
    }
    // Slot s lies at byte 4 + 2s, so slot 124 takes the last two bytes, 252 and 253.
    return core::ReadU16(bytes_, kEventsOffset + 2 * static_cast<std::size_t>(slot));
}

void KeyAction::SetWord(int slot, MacroEvent word)
{
    if (slot < 0 || slot >= kMaxEvents) {
        return;
    }
    core::WriteU16(bytes_, kEventsOffset + 2 * static_cast<std::size_t>(slot), word);
}

std::vector<MacroEvent> KeyAction::Events() const
{
    std::vector<MacroEvent> events;
    const int count = EventCount();
    events.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        events.push_back(Word(i));
    }
    return events;
}

bool KeyAction::SetEvents(std::span<const MacroEvent> events)
{
    if (events.size() > static_cast<std::size_t>(kMaxEvents)) {
        return false;
    }
    // Words are written before the count byte; slots past the new count keep their old contents.
    for (std::size_t i = 0; i < events.size(); ++i) {
        SetWord(static_cast<int>(i), events[i]);
    }
    bytes_[kCountOffset] = static_cast<std::uint8_t>(events.size());
    return true;
}

bool KeyAction::SameEventsAs(const KeyAction& other) const
{
    // Kind() masks off the until-press flag, so two actions differing only in that flag compare
    // equal; the raw count bytes must match.
    if (Kind() != other.Kind() || Repeat() != other.Repeat() || CountByte() != other.CountByte()) {
        return false;
    }
    // Only the counted words are compared, with the count clamped to 125.
    const std::size_t length = 2 * static_cast<std::size_t>(EventCount());
    return std::equal(bytes_.begin() + kEventsOffset, bytes_.begin() + kEventsOffset + length,
                      other.bytes_.begin() + kEventsOffset);
}

// Example: count 3 with slots press A, an unused 0x8000 word, release A keeps two words; slot 2 is
// cleared and the count becomes 2. A count of 200 with all words known keeps 125 and only lowers
// the count.
bool KeyAction::Clean()
{
    const int counted = std::min<int>(bytes_[kCountOffset], kMaxEvents);
    std::vector<MacroEvent> kept;
    for (int slot = 0; slot < counted; ++slot) {
        const MacroEvent word = Word(slot);
        if (EventTypeOf(word) != EventType::Unused) {
            kept.push_back(word);
        }
    }
    // An unchanged count means the count was at most 125 and nothing was dropped.
    if (static_cast<std::size_t>(bytes_[kCountOffset]) == kept.size()) {
        return false;
    }
    // The slots past the kept words are cleared first; SetEvents then overwrites the rest.
    for (int slot = static_cast<int>(kept.size()); slot < counted; ++slot) {
        SetWord(slot, 0);
    }
    (void)SetEvents(kept);
    return true;
}

std::optional<ButtonRecord> ButtonRecord::FromBytes(core::Bytes data)
{
    if (data.size() < kSize) {
        return std::nullopt;
    }
    ButtonRecord record;
    std::copy_n(data.begin(), kSize, record.bytes_.begin());
    return record;
}

std::u16string ButtonRecord::Name16() const
{
    return core::ReadUtf16Field(bytes_, kNameOffset, kNameChars);
}

std::string ButtonRecord::Name() const
{
    return core::Utf16ToUtf8(Name16());
}

void ButtonRecord::SetName(std::string_view name)
{
    const std::u16string wide = core::Utf8ToUtf16(name);
    // The field is 16 units wide: up to 15 characters and the terminator.
    (void)core::WriteUtf16Field(bytes_, kNameOffset, kNameBytes / 2, CutUtf16(wide, kNameChars));
}

void ButtonRecord::CopyNameFrom(const ButtonRecord& other)
{
    // Copies all 32 name bytes raw, the 16th word included.
    CopyRangeFrom(other, kNameOffset, kNameOffset + kNameBytes);
}

void ButtonRecord::SetByte(std::size_t offset, std::uint8_t value)
{
    if (offset < kSize) {
        bytes_[offset] = value;
    }
}

KeyAction ButtonRecord::Action() const
{
    // The dereference always has a value: the subspan from byte 46 leaves exactly 254 bytes.
    return *KeyAction::FromBytes(core::Bytes(bytes_).subspan(kActionOffset));
}

void ButtonRecord::SetAction(const KeyAction& action)
{
    std::copy(action.Bytes().begin(), action.Bytes().end(), bytes_.begin() + kActionOffset);
}

bool ButtonRecord::CleanAction()
{
    // Works on a copy and writes it back only when Clean changed something.
    KeyAction action = Action();
    if (!action.Clean()) {
        return false;
    }
    SetAction(action);
    return true;
}

void ButtonRecord::CopyRangeFrom(const ButtonRecord& other, std::size_t from, std::size_t to)
{
    // The end is clamped to the record size; an empty or reversed range does nothing.
    to = std::min(to, kSize);
    if (from >= to) {
        return;
    }
    std::copy(other.bytes_.begin() + static_cast<std::ptrdiff_t>(from),
              other.bytes_.begin() + static_cast<std::ptrdiff_t>(to),
              bytes_.begin() + static_cast<std::ptrdiff_t>(from));
}

std::u16string_view CutUtf16(std::u16string_view text, std::size_t maxUnits)
{
    if (text.size() <= maxUnits) {
        return text;
    }
    std::size_t length = maxUnits;
    // Never leave the high half of a pair behind on its own.
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
        --length;
    }
    return text.substr(0, length);
}

std::string ReadKeyText(core::Bytes area)
{
    return core::Utf16ToUtf8(core::ReadUtf16Field(area, 0, kKeyTextChars));
}

bool WriteKeyText(core::MutableBytes area, std::string_view text)
{
    if (area.size() < kKeyTextAreaSize) {
        return false;
    }
    const std::u16string wide = core::Utf8ToUtf16(text);
    // 521 units are written, the cut text plus room for the terminator, inside the 1042-byte area.
    return core::WriteUtf16Field(area, 0, kKeyTextChars + 1, CutUtf16(wide, kKeyTextChars));
}

std::uint16_t CustomKeyOf(core::Bytes table, int keyIndex)
{
    // Each key takes two bytes at twice its index; both the index range and the table length are
    // checked.
    if (keyIndex < 0 || keyIndex >= kKeyIndexCount ||
        !core::FitsIn(table.size(), 2 * static_cast<std::size_t>(keyIndex), 2)) {
        return 0;
    }
    return core::ReadU16(table, 2 * static_cast<std::size_t>(keyIndex));
}

bool StoreCustomKey(core::MutableBytes table, int keyIndex, std::uint16_t code)
{
    if (keyIndex < 0 || keyIndex >= kKeyIndexCount ||
        !core::FitsIn(table.size(), 2 * static_cast<std::size_t>(keyIndex), 2)) {
        return false;
    }
    core::WriteU16(table, 2 * static_cast<std::size_t>(keyIndex), code);
    return true;
}

} // namespace device
