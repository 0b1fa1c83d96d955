/*
 * Runs the key dialogs of a model's current profile. One TFormSetup is built with services that
 * call back into the main window and is registered with the dialog host. Open edits a copy of the
 * key's record, and a confirmed result is written back later through CommitKeyEdit.
 */
#include "app/key_dialogs.h"

#include "app/key_edit_commit.h"
#include "app/main_window.h"
#include "device/key_assignment.h"
#include "device/model/keyboard_model.h"
#include "macro/window/key_pages.h"
#include "macro/window/macro_modes.h"
#include "skin/skin_scroll_bar.h"
#include "skin/skinned_menu.h"

namespace app {

namespace {

constexpr const char* kMacroFilter = "Macro|*.macro";

// Every callback captures the window by reference, so the services are valid only while the window
// lives, as this object's does.
macro::SetupServices ServicesOf(TForm1& window)
{
    macro::SetupServices services;
    services.skinsFolder = window.SkinsFolder();
    services.texts = [&window](int row) { return window.GetText(row); };
    services.store = &window.Macros();
    services.messageBox = [&window](std::string_view skinFile, const std::string& message) {
        return window.Dialogs().MessageBox(std::string(skinFile), message, std::string(), std::string());
    };
    services.chooseMacroFile = [&window](bool save, const std::string& fileName) {
        FileRequest request;
        request.save = save;
        request.defaultExtension = ".macro";
        request.filter = kMacroFilter;
        request.fileName = fileName;
        return window.Dialogs().ChooseFile(request);
    };
    services.mainWindowBounds = [&window] { return window.frameGeometry(); };
    // Each menu action carries its item's index as data; the popup returns that index, or -1 when
    // the menu is closed without a choice.
    services.popup = [&window](const std::vector<std::string>& items, QPoint at) {
        skin::TSkinMenu menu(&window);
        for (std::size_t i = 0; i < items.size(); ++i) {
            menu.addAction(skin::MenuCaption(items[i]))->setData(static_cast<int>(i));
        }
        const QAction* chosen = menu.exec(at);
        return chosen != nullptr ? chosen->data().toInt() : -1;
    };
    return services;
}

// Maps a dialog kind to its assignment-menu item by name; any other kind has no dialog here and
// gets null, which makes Open refuse it.
const device::AssignMenuItem* MenuItemOf(device::ItemDialog dialog)
{
    switch (dialog) {
    case device::ItemDialog::MacroManager:
        return device::FindMenuItem("MacroManagement");
    case device::ItemDialog::MacroSelect:
        return device::FindMenuItem("MacroSelect");
    case device::ItemDialog::HotKey:
        return device::FindMenuItem("HotKey");
    case device::ItemDialog::MouseRepeat:
        return device::FindMenuItem("MouseBtnRepeat");
    case device::ItemDialog::KeyboardRepeat:
        return device::FindMenuItem("KeyboardRepeat");
    default:
        return nullptr;
    }
}

} // namespace

KeyDialogs::KeyDialogs(TForm1& window)
    : window_(window), form_(std::make_unique<macro::TFormSetup>(ServicesOf(window), &window))
{
    skin::SetScrollBarPicture(window.SkinsFolder() / "ScrollBar.bmp");
    macro::AddMacroModes(*form_);
    macro::AddKeyModes(*form_);
    // A request with a negative model means the model now shown. Only values from 0 to MacroSelect
    // open a dialog; the cast result is used only inside that range.
    window.Dialogs().Register(device::DialogKind::KeyDialog, [this](const device::DialogRequest& request) {
        const int index = request.model < 0 ? window_.Models().CurrentIndex() : request.model;
        const auto mode = static_cast<macro::SetupMode>(request.value);
        return request.value >= 0 && request.value <= static_cast<int>(macro::SetupMode::MacroSelect)
                   ? Open(index, request.key, macro::ItemDialogOf(mode))
                   : device::kDialogNotOpened;
    });
}

KeyDialogs::~KeyDialogs()
{
    // The handler captures this, so it is removed before the object goes away.
    window_.Dialogs().Register(device::DialogKind::KeyDialog, nullptr);
}

int KeyDialogs::Open(int modelIndex, int keyIndex, device::ItemDialog dialog)
{
    const device::AssignMenuItem* item = MenuItemOf(dialog);
    // A model that is missing or is not a keyboard model cannot show key dialogs.
    auto* model = dynamic_cast<device::TKeyboardModel*>(window_.Models().At(modelIndex));
    if (item == nullptr || model == nullptr) {
        return device::kDialogNotOpened;
    }
    // The model and profile are fixed now, by index, because the dialog's own event loop may
    // change the model's current profile before the result is written.
    const KeyEditTarget target{modelIndex, model->CurrentProfile()};
    std::optional<device::ButtonRecord> record =
        device::DialogWorkingCopy(model->Profiles().AssignmentAreas(target.profile), keyIndex, *item);
    if (!record) {
        return device::kDialogNotOpened;
    }
    // The dialog works on the copy in record; the profile itself is not touched while it is open.
    const int result = form_->Open(static_cast<macro::SetupMode>(device::DialogModeOf(dialog)), *record);
    if (result == macro::TFormSetup::kResultOk) {
        // The edited record and key index are copied into the edit, because the commit runs later,
        // when the keyboard is idle.
        CommitKeyEdit(window_, target, [keyIndex, edited = *record](device::KeyAssignmentAreas& areas) {
            return device::CommitDialogRecord(areas, keyIndex, edited);
        });
    }
    // The form's result is returned whether or not it was confirmed.
    return result;
}

} // namespace app
