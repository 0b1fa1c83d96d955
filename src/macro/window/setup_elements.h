#pragma once

#include "device/assign_menu.h"
#include "device/key_action.h"
#include "device/pages/page_elements.h"

#include <array>
#include <span>
#include <string_view>

namespace macro {

using pages::CaptionElement;

// The modes of the key dialogs' window, in the order of the assignment menu's dialog items.
enum class SetupMode
{
    HotKey = 0,
    MouseRepeat = 1,
    KeyboardRepeat = 2,
    MacroManager = 3,
    MacroSelect = 4,
};

// The assignment menu's dialog item that opens a mode.
constexpr device::ItemDialog ItemDialogOf(SetupMode mode)
{
    switch (mode) {
    case SetupMode::HotKey:
        return device::ItemDialog::HotKey;
    case SetupMode::MouseRepeat:
        return device::ItemDialog::MouseRepeat;
    case SetupMode::KeyboardRepeat:
        return device::ItemDialog::KeyboardRepeat;
    case SetupMode::MacroManager:
        return device::ItemDialog::MacroManager;
    case SetupMode::MacroSelect:
        return device::ItemDialog::MacroSelect;
    }
    return device::ItemDialog::None;
}

inline constexpr std::string_view kHotKeySkin = "skin_shortcut.ini";
inline constexpr std::string_view kMouseRepeatSkin = "skin_fire_button.ini";
inline constexpr std::string_view kKeyRepeatSkin = "skin_fire_keyboard.ini";
inline constexpr std::string_view kMacroManagerSkin = "skin_macro_manager.ini";
inline constexpr std::string_view kSelectMacroSkin = "skin_select_macro.ini";
// The macro manager's insert page: one skin for recording into the list, one for putting a delay in it.
inline constexpr std::string_view kInsertRecordSkin = "skin_macro_insert.ini";
inline constexpr std::string_view kInsertDelaySkin = "skin_macro_insert_delay.ini";
inline constexpr int kHotKeyTitleRow = 19;
inline constexpr int kMouseRepeatTitleRow = 18;
inline constexpr int kKeyRepeatTitleRow = 17;
inline constexpr int kMacroManagerTitleRow = 54;
inline constexpr int kSelectMacroTitleRow = 55;

// Element names of the macro windows.
namespace element {
inline constexpr std::string_view kTitle = "Caption Title";
inline constexpr std::string_view kOk = "Ok";
inline constexpr std::string_view kCancel = "Cancel";
inline constexpr std::string_view kExit = "Exit";
inline constexpr std::string_view kNew = "BUTTON_New";
inline constexpr std::string_view kDelete = "BUTTON_Delete";
inline constexpr std::string_view kCopy = "BUTTON_Copy";
inline constexpr std::string_view kExport = "BUTTON_ExportMacro";
inline constexpr std::string_view kImport = "BUTTON_ImportMacro";
inline constexpr std::string_view kMacroList = "BUTTON_List_MacroName";
inline constexpr std::string_view kStartRecord = "BUTTON_Start_Record";
// Other skins' elements for the same: start or stop, a check box for delays, where new recordings go.
inline constexpr std::string_view kRecordStart = "BUTTON_Record_Start";
inline constexpr std::string_view kRecordStop = "BUTTON_Record_Stop";
inline constexpr std::string_view kDelayOnOff = "BUTTON_Delay_ON_OFF";
inline constexpr std::string_view kRecordAfter = "Record After";
inline constexpr std::string_view kRecordBefore = "Record Before";
inline constexpr std::string_view kDelayOn = "BUTTON_Delay_ON";
inline constexpr std::string_view kDelayOff = "BUTTON_Delay_OFF";
inline constexpr std::string_view kDelayFixed = "BUTTON_Delay_ON_FIXED";
inline constexpr std::string_view kLoopTimes = "BUTTON_LoopTimes";
inline constexpr std::string_view kLoopUntilPress = "BUTTON_LoopTimes_Until_Press";
inline constexpr std::string_view kLoopUntilRelease = "BUTTON_LoopTimes_Until_Release";
inline constexpr std::string_view kRepeatEdit = "Edit_Times";
inline constexpr std::string_view kFixedDelayEdit = "Edit_Fixed_Delay";
inline constexpr std::string_view kMacroSelectDropDown = "Macro_Select";
inline constexpr std::string_view kInsertDelay = "Insert_Delay";
inline constexpr std::string_view kItemDelete = "Macro_Item_Delete";
inline constexpr std::string_view kItemDeleteAll = "Macro_Item_Delete_All";
inline constexpr std::string_view kItemUp = "Macro_Item_Up";
inline constexpr std::string_view kItemDown = "Macro_Item_Down";
inline constexpr std::string_view kItemInsert = "Macro_Item_Insert";
inline constexpr std::string_view kInsertPage = "Page Insert Option";
inline constexpr std::string_view kInsertOptionCaption = "Caption Insert Option";
inline constexpr std::string_view kNameEdit = "Edit_Macro_Name";
inline constexpr std::string_view kEventList = "BUTTON_List_key_sequence_ex";
inline constexpr std::string_view kEventListNo = "BUTTON_List_key_sequence_ex_No";
inline constexpr std::string_view kEventListDevice = "BUTTON_List_key_sequence_ex_Device";
inline constexpr std::string_view kEventListAction = "BUTTON_List_key_sequence_ex_Action";
inline constexpr std::string_view kEventListKey = "BUTTON_List_key_sequence_ex_Key";
// The selection dialog.
inline constexpr std::string_view kSelectDropDown = "Macro Select";
inline constexpr std::string_view kRepeatTimes = "Repeat Times";
inline constexpr std::string_view kRepeatAlways = "Repeat Always";
inline constexpr std::string_view kRepeatBreak = "Repeat Break";
// The insert page.
inline constexpr std::string_view kInsertModeSelect = "Insert Mode Select";
inline constexpr std::string_view kInsertDelayEdit = "Edit_Insert_Delay";
inline constexpr std::string_view kEditDelayUnit = "Caption Edit Delay";
// The hot-key and repeat dialogs.
inline constexpr std::string_view kCtrl = "Ctrl";
inline constexpr std::string_view kShift = "Shift";
inline constexpr std::string_view kAlt = "Alt";
inline constexpr std::string_view kWin = "Win+";
inline constexpr std::string_view kNone = "None";
inline constexpr std::string_view kSingleKey = "Single Key";
inline constexpr std::string_view kRepeatButton = "btn";
inline constexpr std::string_view kSpeed = "speed";
inline constexpr std::string_view kTimes = "times";
} // namespace element

// Every element that starts or stops a fresh recording; a skin carries one or more of them.
inline constexpr std::array<std::string_view, 3> kRecordButtons = {element::kStartRecord, element::kRecordStart,
                                                                   element::kRecordStop};
// The radio group of where new recordings go: after the selected event, or before it.
inline constexpr std::array<std::string_view, 2> kRecordPlaces = {element::kRecordAfter, element::kRecordBefore};

// The delay radio group of the recordings: delays measured, none, or the fixed delay.
inline constexpr std::array<std::string_view, 3> kDelayModes = {element::kDelayOn, element::kDelayOff,
                                                                element::kDelayFixed};

// The record flags with the delay choice of a radio button of the group; the other flags stay.
constexpr std::uint8_t DelayFlagsOf(std::string_view choice, std::uint8_t flags)
{
    using device::ButtonRecord;
    flags = static_cast<std::uint8_t>(flags & ~(ButtonRecord::kRecordDelays | ButtonRecord::kUseFixedDelay));
    if (choice == element::kDelayOn) {
        flags |= ButtonRecord::kRecordDelays;
    } else if (choice == element::kDelayFixed) {
        flags |= ButtonRecord::kRecordDelays | ButtonRecord::kUseFixedDelay;
    }
    return flags;
}

// The radio button of the group that the record flags check.
constexpr std::string_view DelayChoiceOf(std::uint8_t flags)
{
    using device::ButtonRecord;
    if ((flags & ButtonRecord::kRecordDelays) == 0) {
        return element::kDelayOff;
    }
    return (flags & ButtonRecord::kUseFixedDelay) != 0 ? element::kDelayFixed : element::kDelayOn;
}

// The hot key's modifier boxes in the order of their words (Ctrl, Shift, Alt, Win).
inline constexpr std::array<std::string_view, 4> kModifierBoxes = {element::kCtrl, element::kShift, element::kAlt,
                                                                   element::kWin};

// Text rows the windows show besides the captions.
inline constexpr int kRowSelectMacroFirst = 140;
inline constexpr int kRowDeleteMacroQuestion = 141;
inline constexpr int kRowDeleteAllQuestion = 180;
inline constexpr int kRowStart = 194;
inline constexpr int kRowStop = 195;
inline constexpr int kRowInsert = 183;
inline constexpr int kRowPlaybackOption = 184;
// The insert page's modes, in the order of its menu: record before or after the selected event, or put a
// delay before or after it.
inline constexpr std::array<int, 4> kInsertModeRows = {142, 143, 196, 197};

// Captions of the macro manager. The drop-down shows the selected macro's name.
inline constexpr std::array<CaptionElement, 35> kMacroManagerCaptions = {{
    pages::Label(element::kTitle, kMacroManagerTitleRow),
    pages::Label("Caption Macro Select", 185),
    pages::Label("Caption Macro Name", 158),
    pages::Label("Caption Macro Data", 159),
    pages::Label("Caption Delay Time", 186),
    pages::Label("Caption Record Mode", 187),
    // The playback caption reads "insert" while the insert page covers the playback options.
    pages::Label(element::kInsertOptionCaption, kRowInsert),
    pages::Label(element::kInsertOptionCaption, kRowPlaybackOption),
    pages::SmallLabel(element::kEditDelayUnit, -1, "ms"),
    pages::Centred(element::kEventListNo, 188, pages::kSmallCaptionSize, pages::kGrey),
    pages::Centred(element::kEventListDevice, 189, pages::kSmallCaptionSize, pages::kGrey),
    pages::Centred(element::kEventListAction, 190, pages::kSmallCaptionSize, pages::kGrey),
    pages::Centred(element::kEventListKey, 191, pages::kSmallCaptionSize, pages::kGrey),
    pages::Centred(element::kNew, 156, pages::kSmallCaptionSize),
    pages::Centred(element::kCopy, 36, pages::kSmallCaptionSize),
    pages::Centred(element::kDelete, 157, pages::kSmallCaptionSize),
    pages::Centred(element::kImport, 166, pages::kSmallCaptionSize),
    pages::Centred(element::kExport, 167, pages::kSmallCaptionSize),
    // The record button shows one of two texts; the skin must hold both.
    pages::Centred(element::kStartRecord, kRowStart),
    pages::Centred(element::kStartRecord, kRowStop),
    // The language tables' "Up" and "Down" are the key's release and press: the move buttons show arrows.
    {element::kItemUp, -1, pages::kSmallCaptionSize, pages::kWhite, "\u25B2", 0},
    {element::kItemDown, -1, pages::kSmallCaptionSize, pages::kWhite, "\u25BC", 0},
    pages::Centred(element::kItemDelete, 147, pages::kSmallCaptionSize),
    pages::Centred(element::kItemDeleteAll, 192, pages::kSmallCaptionSize),
    pages::Centred(element::kInsertDelay, 144, pages::kSmallCaptionSize),
    pages::SmallLabel(element::kItemInsert, kRowInsert),
    pages::SmallLabel(element::kDelayOn, 160),
    pages::SmallLabel(element::kDelayOff, 161),
    pages::SmallLabel(element::kDelayFixed, 162),
    pages::SmallLabel(element::kLoopTimes, 163),
    pages::SmallLabel(element::kLoopUntilPress, 164),
    pages::SmallLabel(element::kLoopUntilRelease, 165),
    pages::Centred(element::kOk, 83),
    pages::Centred(element::kCancel, 82),
    pages::Centred(element::kMacroSelectDropDown, -1),
}};

inline constexpr std::array<CaptionElement, 8> kSelectMacroCaptions = {{
    pages::Label(element::kTitle, kSelectMacroTitleRow),
    pages::Wrapped("Caption Macro Select", 193),
    pages::SmallLabel("Caption Repeat Times", 163),
    pages::SmallLabel("Caption Repeat Always", 164),
    pages::SmallLabel("Caption Repeat Break", 165),
    pages::Centred(element::kSelectDropDown, -1),
    pages::Centred(element::kOk, 83),
    pages::Centred(element::kCancel, 82),
}};

// The insert page's skins; the mode drop-down shows the chosen mode's text.
inline constexpr std::array<CaptionElement, 12> kInsertRecordCaptions = {{
    pages::Centred(element::kInsertModeSelect, kInsertModeRows[0], pages::kSmallCaptionSize),
    pages::Centred(element::kInsertModeSelect, kInsertModeRows[2], pages::kSmallCaptionSize),
    pages::Centred(element::kInsertModeSelect, kInsertModeRows[3], pages::kSmallCaptionSize),
    pages::Centred(element::kInsertModeSelect, kInsertModeRows[1], pages::kSmallCaptionSize),
    pages::Centred(element::kStartRecord, kRowStop),
    pages::Centred(element::kStartRecord, kRowStart),
    pages::SmallLabel(element::kDelayOn, 160),
    pages::SmallLabel(element::kDelayOff, 161),
    pages::SmallLabel(element::kDelayFixed, 162),
    pages::SmallLabel(element::kEditDelayUnit, -1, "ms"),
    pages::Centred(element::kOk, 83),
    pages::Centred(element::kCancel, 82),
}};

inline constexpr std::array<CaptionElement, 8> kInsertDelayCaptions = {{
    pages::Centred(element::kInsertModeSelect, kInsertModeRows[0], pages::kSmallCaptionSize),
    pages::Centred(element::kInsertModeSelect, kInsertModeRows[1], pages::kSmallCaptionSize),
    pages::Centred(element::kInsertModeSelect, kInsertModeRows[3], pages::kSmallCaptionSize),
    pages::Centred(element::kInsertModeSelect, kInsertModeRows[2], pages::kSmallCaptionSize),
    pages::SmallLabel("Caption Insert Delay", 144),
    pages::SmallLabel(element::kEditDelayUnit, -1, "ms"),
    pages::Centred(element::kOk, 83),
    pages::Centred(element::kCancel, 82),
}};

inline constexpr int kRowSingleKey = 177;
inline constexpr int kRowNone = 181;
inline constexpr int kRowButton = 171;
inline constexpr int kRowSpeed = 172;
inline constexpr int kRowFrequency = 173;
inline constexpr int kRowSpeedHint = 174;
inline constexpr int kRowTimesHint = 175;

// The ranges of speed and times under their edits, in small wrapped text.
constexpr CaptionElement RangeHint(std::string_view name, int row)
{
    return {name, row, pages::kSmallCaptionSize, pages::kGrey, {}, -1, true};
}

inline constexpr std::array<CaptionElement, 9> kHotKeyCaptions = {{
    pages::Label(element::kTitle, kHotKeyTitleRow),
    pages::SmallLabel(element::kCtrl, -1, "Ctrl"),
    pages::SmallLabel(element::kShift, -1, "Shift"),
    pages::SmallLabel(element::kAlt, -1, "Alt"),
    pages::SmallLabel(element::kWin, -1, "Win"),
    pages::SmallLabel(element::kNone, kRowNone),
    pages::SmallLabel("Caption Single Key", kRowSingleKey),
    pages::Centred(element::kOk, 80),
    pages::Centred(element::kCancel, 82),
}};

// The mouse button's caption comes with the choice; the skin must hold every button's text.
inline constexpr std::array<CaptionElement, 12> kMouseRepeatCaptions = {{
    pages::Label(element::kTitle, kMouseRepeatTitleRow),
    pages::SmallLabel("Button Caption", kRowButton),
    pages::Centred(element::kRepeatButton, 102),
    pages::Centred(element::kRepeatButton, 103),
    pages::Centred(element::kRepeatButton, 104),
    pages::SmallLabel("Speed Caption", kRowSpeed),
    pages::SmallLabel("Caption Speed Unit", -1, "ms"),
    pages::SmallLabel("Times Caption", kRowFrequency),
    RangeHint("Speed Hint Caption", kRowSpeedHint),
    RangeHint("Times Hint Caption", kRowTimesHint),
    pages::Centred(element::kOk, 80),
    pages::Centred(element::kCancel, 82),
}};

inline constexpr std::array<CaptionElement, 9> kKeyRepeatCaptions = {{
    pages::Label(element::kTitle, kKeyRepeatTitleRow),
    pages::SmallLabel("Button Caption", kRowButton),
    pages::SmallLabel("Speed Caption", kRowSpeed),
    pages::SmallLabel("Caption Speed Unit", -1, "ms"),
    pages::SmallLabel("Times Caption", kRowFrequency),
    RangeHint("Speed Hint Caption", kRowSpeedHint),
    RangeHint("Times Hint Caption", kRowTimesHint),
    pages::Centred(element::kOk, 80),
    pages::Centred(element::kCancel, 82),
}};

constexpr std::span<const CaptionElement> CaptionsOf(SetupMode mode)
{
    switch (mode) {
    case SetupMode::HotKey:
        return kHotKeyCaptions;
    case SetupMode::MouseRepeat:
        return kMouseRepeatCaptions;
    case SetupMode::KeyboardRepeat:
        return kKeyRepeatCaptions;
    case SetupMode::MacroManager:
        return kMacroManagerCaptions;
    case SetupMode::MacroSelect:
        return kSelectMacroCaptions;
    }
    return {};
}

} // namespace macro
