/*
 * Builds the assignment menu tree once from the catalogue actions and the user key groups, then
 * answers questions about it: which items a model shows, what caption an item takes, which dialog
 * an item opens and which code a user key choice stands for. Items point into the static catalogue
 * and into kUserKeyGroups rather than holding their own records. A caller first turns a
 * TClassDevice into MenuModelTraits with MenuTraitsOf, then passes those traits to the visibility
 * and caption queries, which read no other device state.
 */
#include "device/assign_menu.h"

#include "core/text_rows.h"
#include "device/class_device.h"

#include <utility>

namespace device {

namespace {

using V = MenuVisibility;

// The action is looked up by the item's own name, so the name must match a catalogue item exactly,
// or the action stays null.
AssignMenuItem Action(std::string_view name, int row, V visibility = V::Shown, ItemDialog dialog = ItemDialog::None)
{
    AssignMenuItem item;
    item.name = name;
    item.captionRow = row;
    item.visibility = visibility;
    item.action = BuiltInAction(name);
    item.dialog = dialog;
    return item;
}

// A submenu gets no action and no dialog; only its children can be chosen.
AssignMenuItem Submenu(std::string_view name, int row, V visibility, std::vector<AssignMenuItem> children)
{
    AssignMenuItem item;
    item.name = name;
    item.captionRow = row;
    item.visibility = visibility;
    item.children = std::move(children);
    return item;
}

// Group and entry items get no name, so FindMenuItem cannot reach them by name. Separators become
// items too, and their IsSeparator reports true. A group with no entries becomes a leaf that
// IsChoice accepts. Each entry item copies its entry's row, but ItemCaption goes through the entry
// pointer instead.
AssignMenuItem UserKeyUsageMenu()
{
    std::vector<AssignMenuItem> groups;
    for (const UserKeyGroup& group : kUserKeyGroups) {
        AssignMenuItem groupItem;
        groupItem.captionRow = group.row;
        groupItem.group = &group;
        for (const UserKeyEntry& entry : group.entries) {
            AssignMenuItem entryItem;
            entryItem.captionRow = entry.row;
            entryItem.entry = &entry;
            groupItem.children.push_back(std::move(entryItem));
        }
        groups.push_back(std::move(groupItem));
    }
    return Submenu("UserKeyUsage", core::kTextCustomKeys, V::ByModel, std::move(groups));
}

// The push order here is the top-level menu order. Hidden items stay in the tree so FindMenuItem
// can still find their actions when an assignment is read back. Macro is hidden at the top level,
// while MacroManagement opens its dialog directly.
AssignMenuItem BuildTree()
{
    std::vector<AssignMenuItem> top;
    top.push_back(Submenu("Macro", 7, V::Hidden, {Action("MacroSelect", 55, V::Shown, ItemDialog::MacroSelect)}));
    top.push_back(Action("MacroManagement", 54, V::Shown, ItemDialog::MacroManager));
    top.push_back(Action("AssignLaunch", core::kTextLaunchProgram, V::Shown, ItemDialog::LaunchProgram));
    top.push_back(Action("AssignString", core::kTextAssignString, V::Shown, ItemDialog::SendString));
    top.push_back(Submenu("MultiMedia", 8, V::Shown,
                          {Action("MediaCenter", 22), Action("PreviousTrack", 23), Action("NextTrack", 24),
                           Action("PlayPause", 25), Action("Stop", 26), Action("Mute", 27), Action("VolInc", 28),
                           Action("VolDec", 29)}));
    top.push_back(Submenu("Profile", 72, V::Hidden,
                          {Action("ProfileCycle", 73), Action("ProfileUp", 74), Action("ProfileDown", 75)}));
    top.push_back(Submenu("Dpi", 9, V::ByModel, {Action("DpiCycle", 30), Action("DpiInc", 31), Action("DpiDec", 32)}));
    top.push_back(Submenu("ReportRate", 10, V::ByModel,
                          {Action("ReportRateCycle", 33), Action("ReportRateInc", 34), Action("ReportRateDec", 35)}));
    top.push_back(
        Submenu("Window", 12, V::Shown,
                {Action("Calculator", 63), Action("Email", 64), Action("Favorites", 65), Action("WebForward", 66),
                 Action("WebBackward", 67), Action("WebStop", 68), Action("MyComputer", 46), Action("WebRefresh", 69),
                 Action("ACHome", 47), Action("WebSearch", 70), Action("Desktop", 52), Action("Execute", 53, V::Hidden),
                 Action("CloseWindow", 48, V::Hidden), Action("Max", 50, V::Hidden), Action("Min", 51, V::Hidden)}));
    // Cancel stands for Undo and Repeat for Redo.
    top.push_back(Submenu("Editor", 11, V::Shown,
                          {Action("Cut", 37), Action("Copy", 36), Action("Paste", 40), Action("Cancel", 45),
                           Action("SelectAll", 44), Action("Search", 49), Action("New", 38), Action("Save", 43),
                           Action("Open", 39), Action("Repeat", 42, V::Hidden), Action("Print", 41, V::Hidden)}));
    top.push_back(Action("MouseBtnLeft", 13, V::ByModel));
    top.push_back(Action("MouseBtnRight", 14, V::ByModel));
    top.push_back(Action("MouseBtnMid", 15, V::ByModel));
    top.push_back(Action("MouseBtn4B", 20, V::ByModel));
    top.push_back(Action("MouseBtn5F", 21, V::ByModel));
    top.push_back(Action("MouseBtnLDBClick", 16, V::ByModel));
    top.push_back(Action("FireButton", 61, V::ByModel));
    top.push_back(Action("MouseBtnRepeat", 18, V::ByModel, ItemDialog::MouseRepeat));
    top.push_back(Action("KeyboardRepeat", 17, V::Shown, ItemDialog::KeyboardRepeat));
    top.push_back(Action("HotKey", 19, V::Shown, ItemDialog::HotKey));
    top.push_back(Action("ScrollUp", 59, V::Hidden));
    top.push_back(Action("ScrollDown", 60, V::Hidden));
    top.push_back(Action("TiltLeft", 57, V::Hidden));
    top.push_back(Action("TiltRight", 58, V::Hidden));
    top.push_back(Action("WindowsKey", 62, V::Hidden));
    top.push_back(Action("OpenDriver", 71, V::Hidden));
    top.push_back(Action("Shift", 56, V::ByModel));
    top.push_back(UserKeyUsageMenu());
    // Captioned 77 or 294 by model.
    top.push_back(Action("KeyDisabled", 77, V::Shown));
    AssignMenuItem root;
    root.children = std::move(top);
    return root;
}

// Searches depth-first. A child's own name is checked before its subtree, and an earlier sibling's
// whole subtree before any later sibling, so a name under MultiMedia is found before a later
// top-level item with the same name.
const AssignMenuItem* FindIn(const AssignMenuItem& item, std::string_view name)
{
    for (const AssignMenuItem& child : item.children) {
        if (child.name == name) {
            return &child;
        }
        if (const AssignMenuItem* found = FindIn(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The ByModel items that follow offersMouseButtons. MouseBtnRepeat is among them, so the mouse
// repeat dialog item is hidden together with the buttons.
bool IsMouseButtonItem(std::string_view name)
{
    constexpr std::string_view kMouseItems[] = {"MouseBtnLeft",   "MouseBtnRight", "MouseBtnMid", "MouseBtnLDBClick",
                                                "MouseBtnRepeat", "MouseBtn4B",    "MouseBtn5F",  "FireButton"};
    for (std::string_view mouse : kMouseItems) {
        if (mouse == name) {
            return true;
        }
    }
    return false;
}

// The MenuModelTraits category value for a mouse. Dpi, ReportRate and Shift are shown only for
// this category.
constexpr int kDeviceCategoryMouse = 2;

} // namespace

// The numbers are modes of the key dialogs' shared window. LaunchProgram, SendString and None give
// -1 because they do not use that window.
int DialogModeOf(ItemDialog dialog)
{
    switch (dialog) {
    case ItemDialog::HotKey:
        return 0;
    case ItemDialog::MouseRepeat:
        return 1;
    case ItemDialog::KeyboardRepeat:
        return 2;
    case ItemDialog::MacroManager:
        return 3;
    case ItemDialog::MacroSelect:
        return 4;
    default:
        return -1;
    }
}

// Each dialog except None has its own skin file name, returned exactly as written. None falls out
// of the switch and gets an empty view.
std::string_view DialogSkinOf(ItemDialog dialog)
{
    switch (dialog) {
    case ItemDialog::LaunchProgram:
        return "skin_lanuch_program.ini";
    case ItemDialog::SendString:
        return "skin_send_string.ini";
    case ItemDialog::HotKey:
        return "skin_shortcut.ini";
    case ItemDialog::MouseRepeat:
        return "skin_fire_button.ini";
    case ItemDialog::KeyboardRepeat:
        return "skin_fire_keyboard.ini";
    case ItemDialog::MacroManager:
        return "skin_macro_manager.ini";
    case ItemDialog::MacroSelect:
        return "skin_select_macro.ini";
    case ItemDialog::None:
        break;
    }
    return {};
}

// Built on first use and kept for the life of the program, so the item pointers that FindMenuItem
// returns stay valid.
const AssignMenuItem& AssignMenuRoot()
{
    static const AssignMenuItem root = BuildTree();
    return root;
}

// An empty name returns null at once, because otherwise FindIn would match the unnamed group items
// under UserKeyUsage.
const AssignMenuItem* FindMenuItem(std::string_view name)
{
    if (name.empty()) {
        return nullptr;
    }
    return FindIn(AssignMenuRoot(), name);
}

// Copies each trait from the model's virtual slots. The category is cast to int so that it can be
// compared with kDeviceCategoryMouse.
MenuModelTraits MenuTraitsOf(const TClassDevice& model)
{
    MenuModelTraits traits;
    traits.deviceCategory = static_cast<int>(model.DeviceCategory());
    traits.offersMouseButtons = model.OffersMouseButtons();
    traits.offersDpi = model.OffersDpi();
    traits.offersReportRate = model.OffersReportRate();
    traits.offersShift = model.OffersShift();
    traits.offersUserKeyUsage = model.OffersUserKeyUsage();
    traits.keyOffIsPreset = model.KeyOffIsPreset();
    return traits;
}

// Fixed visibility answers at once; ByModel items are decided by name. Dpi, ReportRate and Shift
// need both a mouse-category model and the model's offer, UserKeyUsage needs only its offer, and
// the mouse button items need only offersMouseButtons. Any other ByModel item stays hidden.
// Example: a keyboard (category 1) with offersDpi true still hides Dpi, because the mouse check
// fails.
bool IsItemShown(const AssignMenuItem& item, const MenuModelTraits& traits)
{
    switch (item.visibility) {
    case V::Shown:
        return true;
    case V::Hidden:
        return false;
    case V::ByModel:
        break;
    }
    const bool mouse = traits.deviceCategory == kDeviceCategoryMouse;
    if (item.name == "Dpi") {
        return mouse && traits.offersDpi;
    }
    if (item.name == "ReportRate") {
        return mouse && traits.offersReportRate;
    }
    if (item.name == "Shift") {
        return mouse && traits.offersShift;
    }
    if (item.name == "UserKeyUsage") {
        return traits.offersUserKeyUsage;
    }
    if (IsMouseButtonItem(item.name)) {
        return traits.offersMouseButtons;
    }
    return false;
}

// Every item except KeyDisabled keeps the row it was built with.
int CaptionRowOf(const AssignMenuItem& item, const MenuModelTraits& traits)
{
    if (item.name == "KeyDisabled") {
        return traits.keyOffIsPreset ? core::kTextPresetKey : core::kTextButtonOff;
    }
    return item.captionRow;
}

// Entry items are captioned through their entry, so an entry without a row still gets a key name.
// Every other item, group items included, needs a row of 0 or more and a set lookup, or its
// caption is empty.
std::string ItemCaption(const AssignMenuItem& item, const MenuModelTraits& traits, const TextLookup& texts)
{
    if (item.entry != nullptr) {
        return UserKeyEntryCaption(*item.entry, texts);
    }
    const int row = CaptionRowOf(item, traits);
    return row >= 0 && texts ? texts(row) : std::string();
}

// Only top-level items are filtered here; the children of a shown submenu are not checked.
std::vector<std::string_view> VisibleTopLevelItems(const MenuModelTraits& traits)
{
    std::vector<std::string_view> names;
    for (const AssignMenuItem& item : AssignMenuRoot().children) {
        if (IsItemShown(item, traits)) {
            names.push_back(item.name);
        }
    }
    return names;
}

// Code 0 means no custom key and gets no caption. Any other code is searched group by group in
// kUserKeyGroups order, skipping separators, and the first match supplies the caption.
std::string UsageCaption(std::uint16_t code, const TextLookup& texts)
{
    if (code == 0) {
        return {};
    }
    for (const UserKeyGroup& group : kUserKeyGroups) {
        for (const UserKeyEntry& entry : group.entries) {
            if (!entry.IsSeparator() && entry.code == code) {
                return UserKeyEntryCaption(entry, texts);
            }
        }
    }
    return {};
}

// An entry item is checked before a group item. A group that has entries also returns its default
// 0, so IsUserKeyUsageChoice is what tells that 0 apart from the empty group's meaningful 0.
std::uint16_t EntryCode(const AssignMenuItem& item)
{
    if (item.entry != nullptr) {
        return item.entry->code;
    }
    if (item.group != nullptr) {
        return item.group->code;
    }
    return 0;
}

// True for entries that are not separators and for a group without entries. Groups that have
// entries are submenus, not choices.
bool IsUserKeyUsageChoice(const AssignMenuItem& item)
{
    if (item.entry != nullptr) {
        return !item.entry->IsSeparator();
    }
    return item.group != nullptr && item.group->entries.empty();
}

// Copies the MacroManagement catalogue record. It falls back to a default KeyAction only if the
// item or its action cannot be found.
KeyAction DefaultMacroAction()
{
    const AssignMenuItem* item = FindMenuItem("MacroManagement");
    return item != nullptr && item->action != nullptr ? *item->action : KeyAction();
}

} // namespace device
