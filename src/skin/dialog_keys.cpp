/*
 * Enter or Return fires the skin's "Ok" button and Escape its "Cancel" (or "Exit"), through the
 * same path as a click. PressDialogButtonForKey says whether the key pressed a button, hit a
 * hidden or dead one, or was not the dialog's. TakeDialogKey accepts the key event for every
 * outcome but NotOurs.
 */
#include "skin/dialog_keys.h"

#include "skin/skin.h"

#include <QKeyEvent>

#include <array>
#include <span>
#include <string_view>

namespace skin {

DialogKeyOutcome PressDialogButtonForKey(TSkin& skin, int qtKey)
{
    static constexpr std::array<std::string_view, 1> kConfirm = {"Ok"};
    static constexpr std::array<std::string_view, 2> kDismiss = {"Cancel", "Exit"};
    std::span<const std::string_view> names;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        names = kConfirm;
    } else if (qtKey == Qt::Key_Escape) {
        names = kDismiss;
    } else {
        return DialogKeyOutcome::NotOurs;
    }
    // Only the first name the skin has decides: "Exit" counts only when there is no "Cancel", and
    // a dead "Cancel" swallows Escape without trying "Exit".
    for (const std::string_view name : names) {
        TSkinButton* button = skin.FindButton(name);
        if (button == nullptr) {
            continue;
        }
        if (!button->Visible() || !button->IsLive()) {
            return DialogKeyOutcome::Disabled;
        }
        skin.FireButton(name);
        return DialogKeyOutcome::Pressed;
    }
    return DialogKeyOutcome::NotOurs;
}

bool TakeDialogKey(TSkin* skin, QKeyEvent& event)
{
    // Disabled also takes the event, so QDialog's own Enter or Escape handling never closes the
    // dialog past a button that does not act.
    if (skin == nullptr || PressDialogButtonForKey(*skin, event.key()) == DialogKeyOutcome::NotOurs) {
        return false;
    }
    event.accept();
    return true;
}

} // namespace skin
