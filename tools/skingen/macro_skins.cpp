/*
 * Describes the seven macro windows as SkinDef values: the macro manager, the record and delay
 * insert pages, the macro selection dialog, and the hot-key, mouse-repeat and key-repeat dialogs.
 * Each builder fills in a file name, a pixel size and an ordered element list. The order matters
 * because the description writer in main.cpp numbers elements Button0, Button1 and so on in vector
 * order. The insert pages share the frame built by InsertPageSkin, and the key dialogs share the
 * one built by KeyDialogSkin. CutMacroCaptions pairs each built skin with its caption list by file
 * name and gathers whatever CutCaptionsIn reports as cut.
 */
#include "macro_skins.h"

#include "page_skins.h"

#include "macro/window/setup_elements.h"

namespace skingen {
namespace {

namespace el = macro::element;

// One size serves both insert pages and the slot the manager leaves for them, so a page fills its
// slot exactly: placed at (600, 266), it reaches x 864 and y 478, above the Ok row at 494.
const QSize kInsertPageSize(264, 212);

SkinDef MacroManagerSkin()
{
    SkinDef skin{std::string(macro::kMacroManagerSkin), QSize(880, 540), {}};
    // Check looks go through CheckBox and every other look through Element, so each line below
    // only has to name the look.
    const auto add = [&skin](std::string_view name, QRect rect, ElementLook look) {
        skin.elements.push_back(look == ElementLook::Check ? CheckBox(name, rect) : Element(name, rect, look));
    };
    add(el::kTitle, QRect(20, 12, 700, 28), ElementLook::Caption);
    add(el::kExit, QRect(848, 12, 20, 20), ElementLook::Close);
    // The macros.
    add("Caption Macro Name", QRect(20, 52, 240, 22), ElementLook::Caption);
    add(el::kNameEdit, QRect(20, 78, 240, 24), ElementLook::Place);
    add(el::kMacroList, QRect(20, 108, 240, 270), ElementLook::Place);
    // Two columns of 116-pixel buttons with an 8-pixel gap span the list's width: 20 to 136, then
    // 144 to 260.
    add(el::kNew, QRect(20, 388, 116, 28), ElementLook::Button);
    add(el::kCopy, QRect(144, 388, 116, 28), ElementLook::Button);
    add(el::kDelete, QRect(20, 422, 116, 28), ElementLook::Button);
    add(el::kImport, QRect(144, 422, 116, 28), ElementLook::Button);
    add(el::kExport, QRect(20, 456, 116, 28), ElementLook::Button);
    // The events of the selected macro.
    add("Caption Macro Data", QRect(280, 52, 300, 22), ElementLook::Caption);
    add("Caption Macro Select", QRect(280, 78, 160, 24), ElementLook::Caption);
    add(el::kMacroSelectDropDown, QRect(444, 78, 136, 24), ElementLook::DropDown);
    // The four column headings sit edge to edge over the event list: 280+36=316, +70=386, +56=442,
    // +138=580, which is the list's right edge 280+300.
    add(el::kEventListNo, QRect(280, 108, 36, 20), ElementLook::Caption);
    add(el::kEventListDevice, QRect(316, 108, 70, 20), ElementLook::Caption);
    add(el::kEventListAction, QRect(386, 108, 56, 20), ElementLook::Caption);
    add(el::kEventListKey, QRect(442, 108, 138, 20), ElementLook::Caption);
    add(el::kEventList, QRect(280, 130, 300, 248), ElementLook::Place);
    // Three 96-pixel buttons with 6-pixel gaps end at 580 like the list, and the row below splits
    // the same 300 pixels as 147+6+147.
    add(el::kItemUp, QRect(280, 388, 96, 28), ElementLook::Button);
    add(el::kItemDown, QRect(382, 388, 96, 28), ElementLook::Button);
    add(el::kItemDelete, QRect(484, 388, 96, 28), ElementLook::Button);
    add(el::kInsertDelay, QRect(280, 422, 147, 28), ElementLook::Button);
    add(el::kItemDeleteAll, QRect(433, 422, 147, 28), ElementLook::Button);
    add(el::kItemInsert, QRect(280, 456, 300, 28), ElementLook::Check);
    // Recording and playback.
    add("Caption Record Mode", QRect(600, 52, 240, 22), ElementLook::Caption);
    add(el::kStartRecord, QRect(600, 78, 240, 32), ElementLook::Button);
    add("Caption Delay Time", QRect(600, 124, 240, 22), ElementLook::Caption);
    add(el::kDelayOn, QRect(600, 150, 240, 24), ElementLook::Check);
    add(el::kDelayOff, QRect(600, 176, 240, 24), ElementLook::Check);
    // In the fixed-delay row the check box runs from 600 to 750, its value field from 756 to 804
    // and the unit caption from 808 to 838.
    add(el::kDelayFixed, QRect(600, 202, 150, 24), ElementLook::Check);
    add(el::kFixedDelayEdit, QRect(756, 202, 48, 24), ElementLook::Field);
    add("Caption Edit Delay", QRect(808, 202, 30, 24), ElementLook::Caption);
    add("Caption Insert Option", QRect(600, 240, 240, 22), ElementLook::Caption);
    add(el::kLoopTimes, QRect(600, 266, 150, 24), ElementLook::Check);
    add(el::kRepeatEdit, QRect(756, 266, 48, 24), ElementLook::Field);
    add(el::kLoopUntilPress, QRect(600, 292, 264, 24), ElementLook::Check);
    add(el::kLoopUntilRelease, QRect(600, 318, 264, 24), ElementLook::Check);
    // The insert page lies over the playback options while it is open.
    add(el::kInsertPage, QRect(600, 266, kInsertPageSize.width(), kInsertPageSize.height()), ElementLook::Place);
    add(el::kOk, QRect(640, 494, 108, 30), ElementLook::Button);
    add(el::kCancel, QRect(756, 494, 108, 30), ElementLook::Button);
    return skin;
}

// The two insert pages share the mode drop-down and the Ok and Cancel buttons.
SkinDef InsertPageSkin(std::string_view file, std::vector<ElementDef> own)
{
    // Unlike the window skins in this file, this one sets PanelLook::Page.
    SkinDef skin{std::string(file), kInsertPageSize, {}, PanelLook::Page};
    ElementDef modes = Element(el::kInsertModeSelect, QRect(0, 0, 264, 26), ElementLook::DropDown);
    // The mode's text stays clear of the arrow and centred.
    modes.textArea = modes.rect.adjusted(20, 0, -20, 0);
    // The mode drop-down comes first, so it is Button0 in each page's description; the page's own
    // elements follow, then Ok and Cancel.
    skin.elements = {modes};
    for (ElementDef& element : own) {
        skin.elements.push_back(std::move(element));
    }
    // Ok and Cancel start at y 180 and end at 210, inside the 212-pixel page height; spanning 0 to
    // 128 and 136 to 264, they fill the width with an 8-pixel gap.
    skin.elements.push_back(Element(el::kOk, QRect(0, 180, 128, 30), ElementLook::Button));
    skin.elements.push_back(Element(el::kCancel, QRect(136, 180, 128, 30), ElementLook::Button));
    return skin;
}

SkinDef InsertRecordSkin()
{
    // The record page repeats the manager's record and delay controls with the check box moved to
    // x 0; the field and unit keep the manager's offsets from it, 756-600=156 and 808-600=208.
    return InsertPageSkin(macro::kInsertRecordSkin,
                          {Element(el::kStartRecord, QRect(0, 36, 264, 32), ElementLook::Button),
                           CheckBox(el::kDelayOn, QRect(0, 78, 240, 24)),
                           CheckBox(el::kDelayOff, QRect(0, 104, 240, 24)),
                           CheckBox(el::kDelayFixed, QRect(0, 130, 150, 24)),
                           Element(el::kFixedDelayEdit, QRect(156, 130, 48, 24), ElementLook::Field),
                           Element(el::kEditDelayUnit, QRect(208, 130, 30, 24), ElementLook::Caption)});
}

SkinDef InsertDelaySkin()
{
    // The delay page puts its value field and the shared unit element at the record page's x
    // positions, but on the row at y 40.
    return InsertPageSkin(macro::kInsertDelaySkin,
                          {Element("Caption Insert Delay", QRect(0, 40, 150, 24), ElementLook::Caption),
                           Element(el::kInsertDelayEdit, QRect(156, 40, 48, 24), ElementLook::Field),
                           Element(el::kEditDelayUnit, QRect(208, 40, 30, 24), ElementLook::Caption)});
}

SkinDef SelectMacroSkin()
{
    // Each repeat option is a 24-pixel check box with its caption as a separate element at x 52,
    // and the rows are 30 pixels apart; Ok and Cancel are centred on x 220.
    SkinDef skin{std::string(macro::kSelectMacroSkin), QSize(440, 300), {}};
    skin.elements = {
        Element(el::kTitle, QRect(20, 12, 380, 28), ElementLook::Caption),
        Element(el::kExit, QRect(408, 12, 20, 20), ElementLook::Close),
        Element("Caption Macro Select", QRect(24, 48, 392, 44), ElementLook::Caption),
        Element(el::kSelectDropDown, QRect(24, 96, 392, 28), ElementLook::DropDown),
        Element(el::kRepeatTimes, QRect(24, 138, 24, 24), ElementLook::Check),
        Element("Caption Repeat Times", QRect(52, 138, 364, 24), ElementLook::Caption),
        Element(el::kRepeatAlways, QRect(24, 168, 24, 24), ElementLook::Check),
        Element("Caption Repeat Always", QRect(52, 168, 364, 24), ElementLook::Caption),
        Element(el::kRepeatBreak, QRect(24, 198, 24, 24), ElementLook::Check),
        Element("Caption Repeat Break", QRect(52, 198, 364, 24), ElementLook::Caption),
        Element(el::kOk, QRect(104, 248, 108, 30), ElementLook::Button),
        Element(el::kCancel, QRect(228, 248, 108, 30), ElementLook::Button),
    };
    return skin;
}

// The window of the hot-key and repeat dialogs: title, the dialog's own rows, "Ok" and "Cancel" under them.
SkinDef KeyDialogSkin(std::string_view file, int height, std::vector<ElementDef> rows)
{
    // Ok and Cancel sit 50 pixels above the bottom and end 20 pixels above it; spanning 104 to 212
    // and 228 to 336, they are centred on the 440-pixel width. For the hot-key height of 260, they
    // run from y 210 to 240.
    SkinDef skin{std::string(file), QSize(440, height), {}};
    skin.elements = {
        Element(el::kTitle, QRect(20, 12, 380, 28), ElementLook::Caption),
        Element(el::kExit, QRect(408, 12, 20, 20), ElementLook::Close),
    };
    // The rows are copied in between the title and the buttons in their given order, which fixes
    // their Button numbers.
    skin.elements.insert(skin.elements.end(), rows.begin(), rows.end());
    skin.elements.push_back(Element(el::kOk, QRect(104, height - 50, 108, 30), ElementLook::Button));
    skin.elements.push_back(Element(el::kCancel, QRect(228, height - 50, 108, 30), ElementLook::Button));
    return skin;
}

// The button or key row of a repeat dialog, then the speed in milliseconds and the number of repeats with their
// ranges under them.
std::vector<ElementDef> RepeatRows(ElementLook buttonLook)
{
    // The lowest row ends at 220+36=256, clear of the buttons at 270 in the 320-pixel repeat
    // dialogs.
    return {
        Element("Button Caption", QRect(24, 52, 392, 22), ElementLook::Caption),
        Element(el::kRepeatButton, QRect(24, 76, 392, 30), buttonLook),
        Element("Speed Caption", QRect(24, 120, 250, 26), ElementLook::Caption),
        Element(el::kSpeed, QRect(280, 120, 80, 26), ElementLook::Field),
        Element("Caption Speed Unit", QRect(366, 120, 50, 26), ElementLook::Caption),
        Element("Speed Hint Caption", QRect(24, 148, 392, 36), ElementLook::Caption),
        Element("Times Caption", QRect(24, 192, 250, 26), ElementLook::Caption),
        Element(el::kTimes, QRect(280, 192, 80, 26), ElementLook::Field),
        Element("Times Hint Caption", QRect(24, 220, 392, 36), ElementLook::Caption),
    };
}

SkinDef HotKeySkin()
{
    std::vector<ElementDef> rows;
    // Modifier boxes are 94 pixels wide on a 98-pixel step, so box 1 starts at 122 and each box
    // leaves a 4-pixel gap; how many there are follows kModifierBoxes.
    for (std::size_t m = 0; m < macro::kModifierBoxes.size(); ++m) {
        rows.push_back(CheckBox(macro::kModifierBoxes[m], QRect(24 + static_cast<int>(m) * 98, 56, 94, 24)));
    }
    rows.push_back(CheckBox(el::kNone, QRect(24, 90, 392, 24)));
    rows.push_back(Element("Caption Single Key", QRect(24, 128, 392, 22), ElementLook::Caption));
    rows.push_back(Element(el::kSingleKey, QRect(24, 152, 392, 30), ElementLook::Field));
    return KeyDialogSkin(macro::kHotKeySkin, 260, rows);
}

SkinDef MouseRepeatSkin()
{
    // The two repeat dialogs differ only in the look passed for the repeat button: a drop-down
    // here and a field for the keyboard.
    return KeyDialogSkin(macro::kMouseRepeatSkin, 320, RepeatRows(ElementLook::DropDown));
}

SkinDef KeyRepeatSkin()
{
    return KeyDialogSkin(macro::kKeyRepeatSkin, 320, RepeatRows(ElementLook::Field));
}

} // namespace

std::vector<SkinDef> MacroSkins()
{
    return {MacroManagerSkin(), InsertRecordSkin(), InsertDelaySkin(), SelectMacroSkin(),
            HotKeySkin(),       MouseRepeatSkin(),  KeyRepeatSkin()};
}

// Each built skin is matched by file name to its caption list; a skin with no entry adds nothing,
// and cut lines come out in the order of the skins.
std::vector<std::string> CutMacroCaptions(const std::vector<SkinDef>& skins)
{
    struct Captioned
    {
        std::string_view file;
        std::span<const pages::CaptionElement> captions;
    };
    // The table pairs each macro skin's file with the captions its window shows; a new macro skin
    // needs an entry here, or its captions are never checked.
    const std::array<Captioned, 7> captioned = {{
        {macro::kHotKeySkin, macro::CaptionsOf(macro::SetupMode::HotKey)},
        {macro::kMouseRepeatSkin, macro::CaptionsOf(macro::SetupMode::MouseRepeat)},
        {macro::kKeyRepeatSkin, macro::CaptionsOf(macro::SetupMode::KeyboardRepeat)},
        {macro::kMacroManagerSkin, macro::CaptionsOf(macro::SetupMode::MacroManager)},
        {macro::kInsertRecordSkin, macro::kInsertRecordCaptions},
        {macro::kInsertDelaySkin, macro::kInsertDelayCaptions},
        {macro::kSelectMacroSkin, macro::CaptionsOf(macro::SetupMode::MacroSelect)},
    }};
    std::vector<std::string> cut;
    for (const SkinDef& skin : skins) {
        for (const Captioned& each : captioned) {
            if (skin.file != each.file) {
                continue;
            }
            for (std::string& line : CutCaptionsIn(skin, each.captions)) {
                cut.push_back(std::move(line));
            }
        }
    }
    return cut;
}

} // namespace skingen
