/*
 * Ties a profile's four per-key areas (button records, launch paths, key strings and custom key
 * codes) to a key index, with each key's slot at index times the slot size. Every accessor first
 * checks HasKey, which also requires all areas to be large enough for KeyCount keys. AssignAction
 * applies a menu item as a custom key code, as a launch or string action carrying its key index,
 * or as a plain action. Items with other dialogs go through DialogWorkingCopy and then
 * CommitDialogRecord. ActionCaption and AssignmentPageCaption build a key's caption, and
 * NormaliseReadBackAction restores the name row of actions read back from the keyboard by matching
 * them against the menu.
 */
#include "device/key_assignment.h"

#include "core/text.h"
#include "core/text_rows.h"

#include <algorithm>

namespace device {

namespace {

// Callers pass an index that HasKey has accepted; the slot is not checked here.
core::MutableBytes Slot(core::MutableBytes area, int keyIndex, std::size_t size)
{
    return area.subspan(static_cast<std::size_t>(keyIndex) * size, size);
}

std::string FileNamePart(std::string_view path)
{
    // Both slash kinds count, so "C:\\Tools\\app.exe" gives "app.exe"; a path without a slash is
    // returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Text(const TextLookup& texts, int row)
{
    // Without a lookup every text is empty.
    return texts ? texts(row) : std::string();
}

// Depth-first: a child's descendants are searched before the child. A macro matches on kind alone;
// any other action also needs SameEventsAs.
const AssignMenuItem* FindIn(const AssignMenuItem& item, const KeyAction& action)
{
    for (const AssignMenuItem& child : item.children) {
        if (const AssignMenuItem* found = FindIn(child, action)) {
            return found;
        }
        if (child.action != nullptr && child.action->Kind() == action.Kind() &&
            (action.Is(ActionKind::Macro) || child.action->SameEventsAs(action))) {
            return &child;
        }
    }
    return nullptr;
}

} // namespace

int KeyAssignmentAreas::KeyCount() const
{
    // Only whole records count, capped at kKeyIndexCount; e.g. 3000 bytes give 10 keys.
    return static_cast<int>(std::min<std::size_t>(buttonRecords.size() / ButtonRecord::kSize, kKeyIndexCount));
}

bool KeyAssignmentAreas::IsValid() const
{
    const auto keys = static_cast<std::size_t>(KeyCount());
    // Zero keys is invalid; each text area needs 1042 bytes and the custom table two bytes per
    // key.
    return keys > 0 && launchPaths.size() >= keys * kKeyTextAreaSize && keyStrings.size() >= keys * kKeyTextAreaSize &&
           customKeys.size() >= 2 * keys;
}

bool KeyAssignmentAreas::HasKey(int keyIndex) const
{
    return IsValid() && keyIndex >= 0 && keyIndex < KeyCount();
}

std::optional<ButtonRecord> KeyAssignmentAreas::Record(int keyIndex) const
{
    if (!HasKey(keyIndex)) {
        return std::nullopt;
    }
    return ButtonRecord::FromBytes(Slot(buttonRecords, keyIndex, ButtonRecord::kSize));
}

bool KeyAssignmentAreas::StoreRecord(int keyIndex, const ButtonRecord& record)
{
    if (!HasKey(keyIndex)) {
        return false;
    }
    const core::Bytes bytes = record.Bytes();
    std::copy(bytes.begin(), bytes.end(), Slot(buttonRecords, keyIndex, ButtonRecord::kSize).begin());
    return true;
}

std::string KeyAssignmentAreas::LaunchPath(int keyIndex) const
{
    if (!HasKey(keyIndex)) {
        return {};
    }
    return ReadKeyText(Slot(launchPaths, keyIndex, kKeyTextAreaSize));
}

std::string KeyAssignmentAreas::KeyString(int keyIndex) const
{
    if (!HasKey(keyIndex)) {
        return {};
    }
    return ReadKeyText(Slot(keyStrings, keyIndex, kKeyTextAreaSize));
}

std::uint16_t KeyAssignmentAreas::CustomKey(int keyIndex) const
{
    if (!HasKey(keyIndex)) {
        return 0;
    }
    return CustomKeyOf(customKeys, keyIndex);
}

bool SetCustomKey(KeyAssignmentAreas& areas, int keyIndex, std::uint16_t code)
{
    return areas.HasKey(keyIndex) && StoreCustomKey(areas.customKeys, keyIndex, code);
}

AssignResult AssignAction(KeyAssignmentAreas& areas, int keyIndex, const AssignMenuItem& item,
                          std::string_view enteredText)
{
    std::optional<ButtonRecord> record = areas.Record(keyIndex);
    if (!record) {
        return AssignResult::Unchanged;
    }
    // A custom key choice writes only the custom key table and leaves the button record as it was.
    if (IsUserKeyUsageChoice(item)) {
        return SetCustomKey(areas, keyIndex, EntryCode(item)) ? AssignResult::CustomKeySet : AssignResult::Unchanged;
    }
    if (item.action == nullptr) {
        return AssignResult::Unchanged;
    }
    switch (item.dialog) {
    case ItemDialog::LaunchProgram:
    case ItemDialog::SendString: {
        // Without entered text neither the text area nor the record changes.
        if (enteredText.empty()) {
            return AssignResult::Unchanged;
        }
        core::MutableBytes area = item.dialog == ItemDialog::LaunchProgram ? areas.launchPaths : areas.keyStrings;
        // The text is stored before the record; HasKey already passed, so StoreRecord below
        // succeeds.
        if (!WriteKeyText(Slot(area, keyIndex, kKeyTextAreaSize), enteredText)) {
            return AssignResult::Unchanged;
        }
        KeyAction action = *item.action;
        // The key index is ORed into the item's first word: for key 42 (0x2A), 0xA goes to bits
        // 3..0 and 2 to bits 11..8, so 0x3080 becomes 0x328A.
        action.SetWord(0, MergeKeyIndex(action.Word(0), keyIndex));
        record->SetAction(action);
        break;
    }
    case ItemDialog::None:
        record->SetAction(*item.action);
        break;
    default:
        // Other dialogs are not applied here; the caller opens them and later commits through
        // CommitDialogRecord.
        return AssignResult::NeedsDialog;
    }
    return areas.StoreRecord(keyIndex, *record) ? AssignResult::Assigned : AssignResult::Unchanged;
}

std::optional<ButtonRecord> DialogWorkingCopy(const KeyAssignmentAreas& areas, int keyIndex, const AssignMenuItem& item)
{
    // A negative mode means the item has no dialog.
    const int mode = DialogModeOf(item.dialog);
    const std::optional<ButtonRecord> current = areas.Record(keyIndex);
    if (mode < 0 || item.action == nullptr || !current) {
        return std::nullopt;
    }
    ButtonRecord copy;
    // The repeat dialogs keep no state in the header.
    if (mode == 1 || mode == 2) {
        // Here the copy starts with a zeroed header.
        copy.SetAction(current->Action());
    } else {
        copy = *current;
    }
    // When the key holds a different function, the item's action replaces the copied one; a key
    // already on this item keeps its current action for editing.
    if (item.action->NameRow() != current->Action().NameRow()) {
        copy.SetAction(*item.action);
    }
    return copy;
}

bool CommitDialogRecord(KeyAssignmentAreas& areas, int keyIndex, const ButtonRecord& record)
{
    // The record is stored as given; only the key index is checked.
    return areas.StoreRecord(keyIndex, record);
}

ActionCaptionText ActionCaption(const KeyAssignmentAreas& areas, int keyIndex, const TextLookup& texts,
                                const DialogSummary& summary)
{
    const std::optional<ButtonRecord> record = areas.Record(keyIndex);
    if (!record) {
        return {};
    }
    const KeyAction action = record->Action();
    const int nameRow = action.NameRow();
    // Only the low 4 bits of the kind byte are used, so the until-press flag is ignored. A macro
    // (8) shows the record's name, and kinds 3, 2 and 4 use the summary with modes 0, 1 and 2.
    switch (action.KindByte() & 0x0F) {
    case 8:
        return {record->Name(), nameRow};
    case 3:
        return {summary ? summary(*record, 0) : std::string(), nameRow};
    case 2:
        return {summary ? summary(*record, 1) : std::string(), nameRow};
    case 4:
        return {summary ? summary(*record, 2) : std::string(), nameRow};
    default:
        break;
    }
    if (nameRow == core::kTextLaunchProgram) {
        const std::string file = FileNamePart(areas.LaunchPath(keyIndex));
        // A launch shows the program's file name, or the generic launch text when no path is
        // stored.
        return {file.empty() ? Text(texts, core::kTextLaunchProgram) : file, nameRow};
    }
    if (nameRow == core::kTextAssignString) {
        const std::string text = areas.KeyString(keyIndex);
        return {text.empty() ? Text(texts, core::kTextAssignString) : text, nameRow};
    }
    // An action the keyboard made itself, with no function at all: the key keeps its preset.
    if (nameRow == 0 && action.Repeat() == 0 && action.CountByte() == 0 && action.Is(ActionKind::Device)) {
        return {Text(texts, core::kTextPresetKey), core::kTextPresetKey};
    }
    return {Text(texts, nameRow), nameRow};
}

std::string AssignmentPageCaption(const KeyAssignmentAreas& areas, int keyIndex, const TextLookup& texts,
                                  const DialogSummary& summary)
{
    const ActionCaptionText caption = ActionCaption(areas, keyIndex, texts, summary);
    // A real function shows its caption; a key that is off, on its preset, or with a negative row
    // falls back to its custom key code, or to an empty caption without one.
    if (caption.nameRow != core::kTextButtonOff && caption.nameRow != core::kTextPresetKey && caption.nameRow >= 0) {
        return caption.text;
    }
    const std::uint16_t code = areas.CustomKey(keyIndex);
    if (code == 0) {
        return {};
    }
    return Text(texts, core::kTextCustomKeys) + ": " + UsageCaption(code, texts);
}

const AssignMenuItem* FindMenuAction(const KeyAction& action)
{
    return FindIn(AssignMenuRoot(), action);
}

bool NormaliseReadBackAction(KeyAction& action)
{
    // Only actions without a name row are touched; the rest are left as read.
    if (action.NameRow() != 0) {
        return false;
    }
    const KeyAction before = action;
    if (const AssignMenuItem* item = FindMenuAction(action)) {
        // FindIn only returns items with an action, so the dereference has a target.
        action.SetNameRow(item->action->NameRow());
    } else if (action.Is(ActionKind::Device) && action.Repeat() == 0 && action.CountByte() == 0) {
        // A blank device action stays as it is, since it stands for the key's preset.
        return false;
    } else if (const KeyAction* off = BuiltInAction("KeyDisabled")) {
        // Anything not found in the menu becomes the built-in disabled action, when that exists.
        action = *off;
    }
    // The change is judged over all 254 bytes.
    return action != before;
}

} // namespace device
