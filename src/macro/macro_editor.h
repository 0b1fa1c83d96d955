#pragma once

#include "device/text_lookup.h"
#include "macro/macro_events.h"
#include "macro/macro_store.h"

#include <filesystem>
#include <span>
#include <string_view>

namespace macro {

// The macro manager's working state over the library: the record being edited (the EditRecord) and the
// selected macro. The manager's list always shows the library's names in library order.
class MacroEditor
{
public:
    explicit MacroEditor(MacroStore& store);

    MacroStore& Store() { return store_; }
    const ButtonRecord& EditRecord() const { return edit_; }
    ButtonRecord& EditRecord() { return edit_; }
    // The dialog opens on a key's record: the EditRecord becomes a copy of it.
    void SetEditRecord(const ButtonRecord& record) { edit_ = record; }
    int Selected() const { return selected_; }

    // Takes name and action of macro index and keeps the dialog state (bytes 32..45), which follows the key
    // being edited, not the macro; an invalid index selects nothing and resets the EditRecord.
    void Select(int index);

    // Appends a new macro under the name; -1 when the library is full.
    int CreateMacro(std::string_view name);
    // Refused for an index outside the library or an empty name.
    bool RenameMacro(int index, std::string_view name, bool alsoEditRecord);
    bool StoreEditRecord(int index);
    // Then selects the same place, or the last macro, or nothing.
    bool DeleteMacro(int index);
    // Gives unnamed macros (all, or only the selected one) the first free "New-%05d" of 1..100.
    void NameUnnamedMacros(bool all);
    // Adds the EditRecord again under the first free "Copy-%05d" of 0..99 and selects it; -1 when the
    // library is full, nothing is selected or every name is taken.
    int CopyEditedMacro();

    // Writes the EditRecord as an exchange file.
    [[nodiscard]] bool ExportMacro(const std::filesystem::path& path) const;
    // Reads an exchange file into the first unnamed macro or a new one under a free name and selects it;
    // -1 (and no change) for a full library or a file of the wrong size or sum.
    int ImportMacro(const std::filesystem::path& path);

    // The event list the manager shows for the EditRecord; a delay in it switches delay recording on.
    EventList RebuildEventList(const device::TextLookup& texts);
    // Puts the list's words into the EditRecord with the repeat count typed in the dialog and the chosen
    // playback, and stores it into the selected macro. Refused above 125 events or with no selection.
    bool CommitEventList(std::span<const MacroEvent> words, std::string_view repeatText);

private:
    MacroStore& store_;
    ButtonRecord edit_ = NewMacroRecord();
    int selected_ = -1;
};

// The playback the dialog's repeat-mode bytes ask for, written into the record's action: N times (kind bit 7
// clear, repeat = RepeatTimes), until the key is pressed again (bit 7 set), or while held (repeat 0).
void ApplyPlaybackMode(ButtonRecord& record);

} // namespace macro
