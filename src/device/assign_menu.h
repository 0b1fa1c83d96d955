#pragma once

#include "device/action_catalogue.h"
#include "device/key_action.h"
#include "device/text_lookup.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// The button-assignment menu as data: the one tree that the popup menu shows, that read-back actions are
// matched against and that custom-key captions come from.

enum class MenuVisibility
{
    Shown,
    Hidden,  // never shown; its action is still known when read back from a keyboard
    ByModel, // follows the model's slots each time the menu opens
};

// Items that open a dialog instead of assigning their action at once.
enum class ItemDialog
{
    None,
    LaunchProgram,
    SendString,
    HotKey,
    MouseRepeat,
    KeyboardRepeat,
    MacroManager,
    MacroSelect,
};

// The key dialogs' window serves five modes; launch and text use the input dialog of the edit window.
int DialogModeOf(ItemDialog dialog);
std::string_view DialogSkinOf(ItemDialog dialog);

struct AssignMenuItem
{
    std::string_view name;
    int captionRow = -1;
    MenuVisibility visibility = MenuVisibility::Shown;
    const KeyAction* action = nullptr;
    ItemDialog dialog = ItemDialog::None;
    const UserKeyGroup* group = nullptr;
    const UserKeyEntry* entry = nullptr;
    std::vector<AssignMenuItem> children;

    bool IsSeparator() const { return entry != nullptr && entry->IsSeparator(); }
    // An item the user can choose (not a submenu, not a separator).
    bool IsChoice() const { return children.empty() && !IsSeparator(); }
};

// The invisible root; its children are the menu's top-level items in order.
const AssignMenuItem& AssignMenuRoot();
// First item of that name anywhere in the tree (depth-first, in menu order); null when there is none.
const AssignMenuItem* FindMenuItem(std::string_view name);

// What a model tells the menu about itself.
struct MenuModelTraits
{
    int deviceCategory = 1; // 1 keyboard, 2 mouse
    bool offersMouseButtons = true;
    bool offersDpi = true;
    bool offersReportRate = true;
    bool offersShift = false;
    bool offersUserKeyUsage = false;
    bool keyOffIsPreset = false;
};

class TClassDevice;
// The traits from the model's slots.
MenuModelTraits MenuTraitsOf(const TClassDevice& model);

bool IsItemShown(const AssignMenuItem& item, const MenuModelTraits& traits);
int CaptionRowOf(const AssignMenuItem& item, const MenuModelTraits& traits);
// The caption as data (no menu escaping): a text row, or for user key usage entries the entry's caption.
std::string ItemCaption(const AssignMenuItem& item, const MenuModelTraits& traits, const TextLookup& texts);
// Names of the top-level items the model shows, in order.
std::vector<std::string_view> VisibleTopLevelItems(const MenuModelTraits& traits);

// Caption of the first user key usage entry with this code, in menu order; empty for 0 or no match.
std::string UsageCaption(std::uint16_t code, const TextLookup& texts);
// Code of a user key usage entry (or of the group that is chosen itself); 0 for anything else.
std::uint16_t EntryCode(const AssignMenuItem& item);
bool IsUserKeyUsageChoice(const AssignMenuItem& item);
// The action of MacroManagement: what a new macro starts from.
KeyAction DefaultMacroAction();

} // namespace device
