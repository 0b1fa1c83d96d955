/*
 * Builds a skinned popup from the assignment menu tree and keeps one entry per added item, pairing
 * the tree item with its action, so captions and per-model visibility can be redone later without
 * rebuilding the menu. ShowAt and ShowForKey store a choice handler, then open the popup. A
 * triggered leaf action goes through Choose to that handler. ApplyMenuChoice turns a chosen item
 * into either a dialog request or a key assignment in the current profile.
 */
#include "device/pages/assignment_menu.h"

#include "device/model/keyboard_model.h"
#include "skin/skin.h"

namespace pages {

AssignmentMenu::AssignmentMenu(QWidget* owner, device::TextLookup texts)
    : texts_(std::move(texts)), menu_(new skin::TSkinMenu(owner))
{
    // AddItems must run before AdjustFor, which only touches entries already in entries_; traits_
    // still holds its default value here.
    AddItems(*menu_, device::AssignMenuRoot());
    AdjustFor(traits_);
}

AssignmentMenu::~AssignmentMenu()
{
    // A menu with an owner window goes with it; one without is ours.
    if (menu_->parent() == nullptr) {
        delete menu_;
    }
}

void AssignmentMenu::AddItems(skin::TSkinMenu& menu, const device::AssignMenuItem& parent)
{
    for (const device::AssignMenuItem& item : parent.children) {
        // Hidden items get no entry and no action, so ActionOf returns null for them.
        if (item.visibility == device::MenuVisibility::Hidden) {
            continue;
        }
        Entry entry{&item, nullptr};
        if (item.IsSeparator()) {
            entry.action = menu.addSeparator();
        } else if (!item.children.empty()) {
            skin::TSkinMenu* submenu = menu.AddSubmenu(QString());
            entry.action = submenu->menuAction();
            // The submenu's children are pushed before its own entry, so entries_ is not in menu
            // order.
            AddItems(*submenu, item);
        } else {
            entry.action = menu.addAction(QString());
            // The lambda keeps the tree item's address, so the tree must outlive this menu; using
            // menu_ as context drops the connection when the menu goes.
            QObject::connect(entry.action, &QAction::triggered, menu_, [this, chosen = &item] { Choose(*chosen); });
        }
        entries_.push_back(entry);
        Caption(entry);
    }
}

void AssignmentMenu::Caption(const Entry& entry)
{
    if (!entry.item->IsSeparator()) {
        entry.action->setText(skin::MenuCaption(device::ItemCaption(*entry.item, traits_, texts_)));
    }
}

void AssignmentMenu::ApplyTexts()
{
    for (const Entry& entry : entries_) {
        Caption(entry);
    }
}

void AssignmentMenu::AdjustFor(const device::MenuModelTraits& traits)
{
    traits_ = traits;
    for (const Entry& entry : entries_) {
        // Only ByModel items change visibility; every other added item stays as it was created.
        if (entry.item->visibility == device::MenuVisibility::ByModel) {
            entry.action->setVisible(device::IsItemShown(*entry.item, traits));
        }
        // This item's caption depends on the traits, so it is captioned again on every adjust.
        if (entry.item->name == "KeyDisabled") {
            Caption(entry);
        }
    }
}

bool AssignmentMenu::ShowAt(skin::TSkin& skin, std::string_view keyElement, const device::MenuModelTraits& traits,
                            Choice choice)
{
    if (skin.FindButton(keyElement) == nullptr) {
        return false;
    }
    AdjustFor(traits);
    choice_ = std::move(choice);
    return menu_->PopupAtElement(skin, keyElement, false);
}

bool AssignmentMenu::ShowForKey(device::TKeyboardModel& model, int keyId, skin::TSkin& picture,
                                std::string_view element, std::function<void()> assigned, KeyDialogOpener openDialog)
{
    const int keyIndex = device::KeyIndexOf(model.Link().Matrix(), keyId);
    // A negative index means the key is not in the described matrix; no menu opens.
    if (keyIndex < 0) {
        return false;
    }
    return ShowAt(picture, element, device::MenuTraitsOf(model),
                  [&model, keyIndex, assigned = std::move(assigned),
                   openDialog = std::move(openDialog)](const device::AssignMenuItem& item) {
                      const device::AssignResult result = ApplyMenuChoice(model, keyIndex, item, openDialog);
                      // NeedsDialog and any other result leave assigned uncalled.
                      if ((result == device::AssignResult::Assigned || result == device::AssignResult::CustomKeySet) &&
                          assigned) {
                          assigned();
                      }
                  });
}

QAction* AssignmentMenu::ActionOf(const device::AssignMenuItem& item) const
{
    for (const Entry& entry : entries_) {
        if (entry.item == &item) {
            return entry.action;
        }
    }
    return nullptr;
}

void AssignmentMenu::Choose(const device::AssignMenuItem& item)
{
    if (choice_) {
        choice_(item);
    }
}

device::AssignResult ApplyMenuChoice(device::TKeyboardModel& model, int keyIndex, const device::AssignMenuItem& item,
                                     const KeyDialogOpener& openDialog)
{
    // A dialog item returns NeedsDialog whether or not an opener was given, and never changes the
    // key here.
    if (item.dialog != device::ItemDialog::None) {
        if (openDialog) {
            openDialog(item.dialog, keyIndex);
        }
        return device::AssignResult::NeedsDialog;
    }
    device::KeyAssignmentAreas areas = model.Profiles().AssignmentAreas(model.CurrentProfile());
    return device::AssignAction(areas, keyIndex, item);
}

} // namespace pages
