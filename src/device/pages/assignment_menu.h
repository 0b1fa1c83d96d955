#pragma once

#include "device/assign_menu.h"
#include "device/key_assignment.h"
#include "device/text_lookup.h"
#include "skin/skinned_menu.h"

#include <QAction>

#include <functional>
#include <string_view>
#include <vector>

namespace skin {
class TSkin;
} // namespace skin

namespace device {
class TKeyboardModel;
} // namespace device

namespace pages {

// The button-assignment menu as the user sees it: one skinned popup with every item of the menu tree that a
// model can show, captioned from the language tables. The user key usage groups are submenus of their
// entries, with separator lines and key-name captions.
// Opens the dialog of a dialog item for a key; the application's one place that opens dialogs does it.
using KeyDialogOpener = std::function<void(device::ItemDialog dialog, int keyIndex)>;

class AssignmentMenu
{
public:
    using Choice = std::function<void(const device::AssignMenuItem& item)>;

    AssignmentMenu(QWidget* owner, device::TextLookup texts);
    ~AssignmentMenu();
    AssignmentMenu(const AssignmentMenu&) = delete;
    AssignmentMenu& operator=(const AssignmentMenu&) = delete;

    // Captions every item again from the texts (after a language change). Entries captioned by key names
    // keep them.
    void ApplyTexts();
    // Shows the items the model offers and captions the last item for it.
    void AdjustFor(const device::MenuModelTraits& traits);
    // Adjusts the menu for the model and opens it under the key's element; the chosen item goes to the
    // handler. False when the skin lacks the element.
    bool ShowAt(skin::TSkin& skin, std::string_view keyElement, const device::MenuModelTraits& traits, Choice choice);

    // What a page host does for a key click on the assignment page: opens the menu for the model at the key's
    // element and applies the chosen item to the key; assigned runs when the key changed. False for a key
    // without key index or an element the picture lacks.
    bool ShowForKey(device::TKeyboardModel& model, int keyId, skin::TSkin& picture, std::string_view element,
                    std::function<void()> assigned, KeyDialogOpener openDialog);

    skin::TSkinMenu& Menu() { return *menu_; }
    // The entry of a tree item; none for items that are never shown.
    QAction* ActionOf(const device::AssignMenuItem& item) const;

private:
    struct Entry
    {
        const device::AssignMenuItem* item = nullptr;
        QAction* action = nullptr;
    };

    void AddItems(skin::TSkinMenu& menu, const device::AssignMenuItem& parent);
    void Caption(const Entry& entry);
    void Choose(const device::AssignMenuItem& item);

    device::TextLookup texts_;
    device::MenuModelTraits traits_;
    skin::TSkinMenu* menu_ = nullptr;
    std::vector<Entry> entries_;
    Choice choice_;
};

// Applies a chosen item to a key of the model's current profile: an action item or a user key usage entry
// changes the key at once (the caller refreshes its caption when the result says so); an item with a dialog
// goes to the opener (nothing happens without one). Key assignments reach the keyboard with the next Apply.
device::AssignResult ApplyMenuChoice(device::TKeyboardModel& model, int keyIndex, const device::AssignMenuItem& item,
                                     const KeyDialogOpener& openDialog);

} // namespace pages
