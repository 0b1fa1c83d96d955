/*
 * Keeps the macro manager's EditRecord in step with a MacroStore. Select copies a stored macro's
 * name and action into the EditRecord, edits build up there, and StoreEditRecord or
 * CommitEventList writes it back into the selected slot. Deleting, copying and importing change
 * the library's slots and then call Select, which sets selected_ to -1 when the index is not in
 * the library. Nothing here saves the library to its file.
 */
#include "macro/macro_editor.h"

#include "core/file_io.h"
#include "core/text.h"

#include <algorithm>
#include <charconv>

namespace macro {

namespace {

// Zero-padded to five digits, so 7 gives "New-00007".
std::string NewName(int number)
{
    return core::FormatText("New-%05d", number);
}

std::string CopyName(int number)
{
    return core::FormatText("Copy-%05d", number);
}

// The repeat edit: a number of 1..255, anything that is not a number counts as 1.
std::uint8_t RepeatTimesOf(std::string_view text)
{
    // from_chars accepts a leading minus, so "-3" parses and clamps to 1; an empty edit or
    // trailing text such as "3x" also gives 1.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return 1;
    }
    return static_cast<std::uint8_t>(std::clamp(value, 1, 255));
}

} // namespace

MacroEditor::MacroEditor(MacroStore& store) : store_(store) {}

void MacroEditor::Select(int index)
{
    const ButtonRecord* macro = store_.Macro(index);
    if (macro == nullptr) {
        selected_ = -1;
        edit_ = NewMacroRecord();
        return;
    }
    selected_ = index;
    // Two ranges are copied and the bytes between kNameBytes and kActionOffset are skipped, so the
    // key's dialog state survives the selection.
    edit_.CopyRangeFrom(*macro, 0, ButtonRecord::kNameBytes);
    edit_.CopyRangeFrom(*macro, ButtonRecord::kActionOffset, ButtonRecord::kSize);
}

int MacroEditor::CreateMacro(std::string_view name)
{
    if (store_.IsFull()) {
        return -1;
    }
    // Only the appended copy gets the name; the EditRecord is reset to a fresh, unnamed macro.
    edit_ = NewMacroRecord();
    ButtonRecord record = edit_;
    record.SetName(name);
    // Returns the new index; the selection does not move to it.
    return store_.Append(record);
}

bool MacroEditor::RenameMacro(int index, std::string_view name, bool alsoEditRecord)
{
    if (name.empty() || !store_.SetName(index, name)) {
        return false;
    }
    if (alsoEditRecord) {
        // Only the name bytes are copied, so unsaved action edits in the EditRecord stay.
        edit_.CopyNameFrom(*store_.Macro(index));
    }
    return true;
}

bool MacroEditor::StoreEditRecord(int index)
{
    return store_.Replace(index, edit_);
}

bool MacroEditor::DeleteMacro(int index)
{
    if (!store_.Remove(index)) {
        return false;
    }
    const int count = store_.Count();
    // With 3 macros, deleting index 2 leaves 2 and selects 1; deleting the only macro leaves 0,
    // and Select(-1) clears the selection.
    Select(index < count ? index : count - 1);
    return true;
}

void MacroEditor::NameUnnamedMacros(bool all)
{
    for (int i = 0; i < store_.Count(); ++i) {
        // With all false only the selected macro is considered; named macros are always skipped.
        if ((!all && i != selected_) || store_.Macro(i)->HasName()) {
            continue;
        }
        // The search runs again on each pass, so a name given earlier in this loop counts as
        // taken.
        const std::optional<std::string> name = store_.FirstFreeName(NewName, 1, kMaxMacros);
        if (!name) {
            // Once all 100 "New" names are taken, the remaining unnamed macros stay unnamed.
            return;
        }
        (void)store_.SetName(i, *name);
        if (i == selected_) {
            edit_.CopyNameFrom(*store_.Macro(i));
        }
    }
}

int MacroEditor::CopyEditedMacro()
{
    // A copy needs a selection, since only Select with a valid index fills the EditRecord from the
    // library.
    if (store_.IsFull() || store_.Macro(selected_) == nullptr) {
        return -1;
    }
    const std::optional<std::string> name = store_.FirstFreeName(CopyName, 0, kMaxMacros - 1);
    if (!name) {
        return -1;
    }
    // The copy takes the EditRecord, unsaved edits included, not the stored macro.
    ButtonRecord copy = edit_;
    copy.SetName(*name);
    const int index = store_.Append(copy);
    Select(index);
    return index;
}

bool MacroEditor::ExportMacro(const std::filesystem::path& path) const
{
    return core::WriteFileAtomic(path, SerialiseMacroFile(edit_));
}

int MacroEditor::ImportMacro(const std::filesystem::path& path)
{
    if (store_.IsFull()) {
        return -1;
    }
    const core::FileRead file = core::ReadFile(path, exchange_file::kSize);
    // A file of any length other than kSize is refused before parsing.
    const bool whole = file.status == core::FileStatus::Read && file.bytes.size() == exchange_file::kSize;
    const std::optional<ButtonRecord> imported = whole ? ParseMacroFile(file.bytes) : std::nullopt;
    if (!imported) {
        return -1;
    }
    const std::string base = imported->Name();
    std::string candidate = base;
    // With at most 100 names in use, one of the first 101 candidates is free.
    for (int number = 1; store_.FindMacroByName(candidate) >= 0 && number <= kMaxMacros + 1; ++number) {
        candidate = SuffixedName(base, number);
    }
    // The first unnamed macro is reused before a new slot is appended.
    int slot = store_.FindMacroByName("");
    if (slot < 0) {
        slot = CreateMacro("");
    }
    if (slot < 0) {
        return -1;
    }
    // Only the action part of the imported record is taken; the EditRecord keeps its own
    // dialog-state bytes.
    edit_.CopyRangeFrom(*imported, ButtonRecord::kActionOffset, ButtonRecord::kSize);
    edit_.SetName(candidate);
    (void)StoreEditRecord(slot);
    // Also names any other unnamed macros, since the slot found or created above started without a
    // name.
    NameUnnamedMacros(true);
    Select(slot);
    return slot;
}

EventList MacroEditor::RebuildEventList(const device::TextLookup& texts)
{
    EventList list = BuildEventList(edit_.Action(), texts);
    // A delay only switches the flag on; a list without delays leaves the flag as it was.
    if (list.hasDelay) {
        edit_.SetRecordFlags(edit_.RecordFlags() | ButtonRecord::kRecordDelays);
    }
    return list;
}

bool MacroEditor::CommitEventList(std::span<const MacroEvent> words, std::string_view repeatText)
{
    if (words.size() > static_cast<std::size_t>(KeyAction::kMaxEvents) || store_.Macro(selected_) == nullptr) {
        return false;
    }
    KeyAction action = edit_.Action();
    if (!action.SetEvents(words)) {
        return false;
    }
    // Cleared here and set again by ApplyPlaybackMode when until-press is chosen.
    action.SetUntilPress(false);
    edit_.SetAction(action);
    edit_.SetRepeatTimes(RepeatTimesOf(repeatText));
    // Must follow SetRepeatTimes, because ApplyPlaybackMode reads RepeatTimes for the times mode.
    ApplyPlaybackMode(edit_);
    return StoreEditRecord(selected_);
}

void ApplyPlaybackMode(ButtonRecord& record)
{
    KeyAction action = record.Action();
    // Until-press wins when both mode bytes are set; with neither set, the times mode is used.
    if (record.Byte(ButtonRecord::kRepeatModeUntilPressOffset) != 0) {
        action.SetUntilPress(true);
    } else if (record.Byte(ButtonRecord::kRepeatModeUntilReleaseOffset) != 0) {
        action.SetUntilPress(false);
        // A repeat of 0 is how while-held playback is written, which PlaybackText reports as
        // "until-release".
        action.SetRepeat(0);
    } else {
        action.SetUntilPress(false);
        action.SetRepeat(record.RepeatTimes());
    }
    record.SetAction(action);
}

} // namespace macro
