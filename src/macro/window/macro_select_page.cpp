/*
 * Drives the macro selection dialog. Open loads the macro library, hands the form's record to the
 * editor and shows its macro and playback mode. Click handles the drop-down and the three playback
 * radio buttons. Confirm commits the record's event list through the editor and writes the edited
 * record back to the form. The editor holds the working record between calls, so Open must run
 * before Click or Confirm.
 */
#include "macro/window/macro_select_page.h"

#include <array>
#include <string>

namespace macro {

namespace {

namespace el = element;

// Group number handed to the skin for the three playback buttons.
constexpr int kPlaybackGroup = 1;
constexpr std::array<std::string_view, 3> kPlaybackModes = {el::kRepeatTimes, el::kRepeatAlways, el::kRepeatBreak};

} // namespace

MacroSelectPage::MacroSelectPage(TFormSetup& form) : form_(form), editor_(*form.Services().store) {}

bool MacroSelectPage::Open()
{
    MacroStore& store = editor_.Store();
    store.LoadMacroStore(true);
    // With no macro in the store, Open returns false before touching the skin or the editor's
    // record.
    if (store.Count() == 0) {
        return false;
    }
    form_.Skin()->MakeGroupMember(kPlaybackModes, kPlaybackGroup);
    // The form sees the editor's changes only when Confirm assigns the editor's record back to it.
    editor_.SetEditRecord(form_.EditRecord());
    const std::string name = form_.EditRecord().Name();
    // A record without a name, or with a name the store does not hold, leaves the drop-down
    // caption empty instead of selecting a macro.
    const int index = name.empty() ? -1 : store.FindMacroByName(name);
    if (index >= 0) {
        SelectMacro(index);
    } else {
        form_.Skin()->SetCaption(el::kSelectDropDown, std::string());
    }
    ShowPlayback();
    return true;
}

void MacroSelectPage::SelectMacro(int index)
{
    editor_.Select(index);
    // When the editor ends up with no selection (Selected() below zero), the caption is cleared.
    form_.Skin()->SetCaption(el::kSelectDropDown, editor_.Selected() >= 0 ? editor_.EditRecord().Name() : "");
}

void MacroSelectPage::ShowPlayback()
{
    const ButtonRecord& record = editor_.EditRecord();
    // Repeat Times is the fallback when neither the until-press nor the until-release byte is set;
    // until-press wins if both are set.
    std::string_view mode = el::kRepeatTimes;
    if (record.Byte(ButtonRecord::kRepeatModeUntilPressOffset) != 0) {
        mode = el::kRepeatAlways;
    } else if (record.Byte(ButtonRecord::kRepeatModeUntilReleaseOffset) != 0) {
        mode = el::kRepeatBreak;
    }
    form_.Skin()->SetChecked(mode, true);
}

void MacroSelectPage::Click(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    if (name == el::kSelectDropDown) {
        const auto& popup = form_.Services().popup;
        // Without a popup service the drop-down does nothing.
        if (!popup) {
            return;
        }
        const QRect rect = form_.ElementRect(name);
        // The popup lists the store's names at the drop-down's bottom-left corner, mapped to
        // screen coordinates; a negative result leaves the selection as it was.
        const int chosen = popup(editor_.Store().Names(), form_.mapToGlobal(rect.bottomLeft()));
        if (chosen >= 0) {
            SelectMacro(chosen);
        }
        return;
    }
    ButtonRecord& record = editor_.EditRecord();
    if (name == el::kRepeatTimes || name == el::kRepeatAlways || name == el::kRepeatBreak) {
        // Exactly one of the three repeat-mode bytes ends up 1, matching the clicked button;
        // clicks on other elements leave the record alone.
        record.SetByte(ButtonRecord::kRepeatModeTimesOffset, name == el::kRepeatTimes ? 1 : 0);
        record.SetByte(ButtonRecord::kRepeatModeUntilPressOffset, name == el::kRepeatAlways ? 1 : 0);
        record.SetByte(ButtonRecord::kRepeatModeUntilReleaseOffset, name == el::kRepeatBreak ? 1 : 0);
    }
}

bool MacroSelectPage::Confirm()
{
    // Collects just the event words from the list built from the record's action and the form's
    // texts.
    const std::vector<MacroEvent> words = [this] {
        std::vector<MacroEvent> list;
        for (const EventLine& line : BuildEventList(editor_.EditRecord().Action(), form_.Services().texts).lines) {
            list.push_back(line.word);
        }
        return list;
    }();
    // The key's own repeat count stays: this dialog does not edit it.
    if (!editor_.CommitEventList(words, std::to_string(editor_.EditRecord().RepeatTimes()))) {
        // A failed commit leaves the form's record untouched.
        return false;
    }
    form_.EditRecord() = editor_.EditRecord();
    return true;
}

} // namespace macro
