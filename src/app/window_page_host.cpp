/*
 * Lets the models' pages use the main window: edits and colour sets are made through the window's
 * WindowServices, while placement and element popups go through the window itself. Element popups
 * share one menu, made on first use, cleared and refilled on each call. The button-assignment menu
 * is made on first use and kept for the host's life; its dialog items become requests to the
 * window's dialog host, addressed by the model's index in the window's registry.
 */
#include "app/window_page_host.h"

#include "app/main_window.h"

namespace app {

namespace {

// A dialog item of the assignment menu opens the key dialogs' window in the item's mode on the key; launch and
// text items open the dialog of the key's program path or text.
void OpenKeyDialog(DialogHost& dialogs, device::ItemDialog dialog, int model, int keyIndex)
{
    // Items without a dialog mode are dropped unless they are launch or text items, which always
    // open the text dialog.
    const int mode = device::DialogModeOf(dialog);
    const bool text = dialog == device::ItemDialog::LaunchProgram || dialog == device::ItemDialog::SendString;
    if (mode < 0 && !text) {
        return;
    }
    device::DialogRequest request =
        device::DialogRequest::For(text ? device::DialogKind::KeyText : device::DialogKind::KeyDialog, model);
    request.key = keyIndex;
    // A text dialog gets the item kind itself as its value, telling program path from string;
    // other dialogs get the mode.
    request.value = text ? static_cast<int>(dialog) : mode;
    dialogs.Open(request);
}

} // namespace

WindowPageHost::WindowPageHost(TForm1& window) : window_(window) {}

WindowPageHost::~WindowPageHost() = default;

QWidget& WindowPageHost::PageWindow()
{
    return window_;
}

bool WindowPageHost::CreateEdit(QLineEdit*& slot, ChangeHandler changeHandler, int maxLength)
{
    // Not read-only, owned by the window and without a key handler.
    return window_.Services().CreateEdit(slot, false, nullptr, nullptr, std::move(changeHandler), maxLength);
}

bool WindowPageHost::CreateColourSet(skin::ColourSet& slot, ChangeHandler colourHandler, ChangeHandler editHandler)
{
    return window_.Services().CreateColourSet(slot, std::move(colourHandler), nullptr, std::move(editHandler));
}

bool WindowPageHost::PlaceOverElement(skin::TSkin& skin, std::string_view element, QWidget& control, bool focus)
{
    // No separate overrides are passed for this placement.
    return window_.PlaceOverElement(&skin, element, control, focus, std::nullopt, std::nullopt);
}

void WindowPageHost::ShowElementPopup(const std::vector<pages::MenuItem>& items, skin::TSkin& skin,
                                      std::string_view element, ChoiceHandler choose)
{
    // When the popup table is full and the shared menu cannot be made, nothing is shown.
    if (!window_.Services().CreatePopupMenu(dropDown_, nullptr)) {
        return;
    }
    // Clearing drops the items of whichever page opened the menu last.
    dropDown_->clear();
    for (const pages::MenuItem& item : items) {
        WindowServices::AddMenuItem(*dropDown_, item.caption, item.value);
    }
    // Only the chosen item's value reaches choose; the action itself is dropped.
    window_.ShowElementPopup(*dropDown_, skin, element, false,
                             [choose = std::move(choose)](QAction&, int value) { choose(value); });
}

void WindowPageHost::ShowAssignmentMenu(device::TKeyboardModel& model, int keyId, skin::TSkin& picture,
                                        std::string_view element, std::function<void()> assigned)
{
    // The index is looked up once, when the menu opens, and captured for the dialog callback.
    const int modelIndex = window_.Models().IndexOf(&model);
    Assignment().ShowForKey(model, keyId, picture, element, std::move(assigned),
                            [this, modelIndex](device::ItemDialog dialog, int keyIndex) {
                                OpenKeyDialog(window_.Dialogs(), dialog, modelIndex, keyIndex);
                            });
}

pages::AssignmentMenu& WindowPageHost::Assignment()
{
    if (!assignment_) {
        // The menu reads its texts through the window's GetText, so it follows the language in
        // use.
        assignment_ =
            std::make_unique<pages::AssignmentMenu>(&window_, [this](int row) { return window_.GetText(row); });
    }
    return *assignment_;
}

void WindowPageHost::ApplyTexts()
{
    // Before the first use there is no menu to caption.
    if (assignment_) {
        assignment_->ApplyTexts();
    }
}

} // namespace app
