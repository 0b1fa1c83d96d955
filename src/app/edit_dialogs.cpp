/*
 * Builds the three edit dialogs once over the main window and registers an opener for each with
 * the window's DialogHost. The destructor removes those openers again. Each dialog gets
 * EditServices made from the window (skins folder, text rows, element placement), plus callbacks
 * that reach back into the window's models, files, exchange block and light-sync setting.
 * OpenKeyText copies a key's stored text, runs the dialog on that copy, and on OK hands an assign
 * step to CommitKeyEdit.
 */
#include "app/edit_dialogs.h"

#include "app/key_edit_commit.h"
#include "app/main_window.h"
#include "device/key_assignment.h"
#include "device/model/keyboard_model.h"

#include <optional>
#include <string>
#include <utility>

namespace app {

EditDialogs::EditDialogs(TForm1& window) : window_(window)
{
    dialogs::ProfileManager::Actions actions;
    actions.apply = [this](const device::ProfileExchange& block) {
        window_.Exchange() = block;
        window_.ManageProfiles(1, {});
    };
    // With no current device, or when the file import fails, the dialog gets nothing back.
    // Otherwise the exchange block is refilled from the device, marked with the imported profile,
    // and returned by value to the dialog.
    actions.importProfile = [this](int profile,
                                   const device::ProfileExchange&) -> std::optional<device::ProfileExchange> {
        device::TClassDevice* current = window_.Models().Current();
        if (current == nullptr || !window_.Files().Import(profile)) {
            return std::nullopt;
        }
        window_.Exchange().Fill(*current);
        window_.Exchange().SetChosen(profile);
        window_.ManageProfiles(1, {});
        return window_.Exchange();
    };
    actions.exportProfile = [this](int profile) { window_.Files().Export(profile); };
    actions.chooseProgram = [this](const std::filesystem::path& current) { return ChooseProgram(current); };
    profileManager_ = std::make_unique<dialogs::ProfileManager>(Services(), std::move(actions), &window_);
    window_.Dialogs().Register(device::DialogKind::ProfileManager, [this](const device::DialogRequest& request) {
        // The request's anchor becomes a QRect from its left, top, width and height, and that
        // rectangle is passed to Execute as the area.
        const QRect area(request.anchor.left, request.anchor.top, request.anchor.Width(), request.anchor.Height());
        return profileManager_->Execute(window_.Exchange(), area);
    });

    dialogs::LightSyncEditor::Actions sync;
    sync.broadcast = [this](const core::LightSyncRecord* record, bool final, bool preview, int kind) {
        window_.BroadcastLightSync(record, final, preview, kind);
    };
    sync.presentDeviceMask = [this] { return window_.Models().PresentDeviceMask(); };
    lightSyncEditor_ = std::make_unique<dialogs::LightSyncEditor>(Services(), std::move(sync), &window_);
    window_.Dialogs().Register(device::DialogKind::LightSyncEditor, [this](const device::DialogRequest& request) {
        const QRect area(request.anchor.left, request.anchor.top, request.anchor.Width(), request.anchor.Height());
        return lightSyncEditor_->Execute(window_.LightSync().Working(), area);
    });

    // The key text dialog uses the same program chooser as the profile manager, so both open the
    // file dialog through ChooseProgram.
    keyText_ = std::make_unique<dialogs::KeyTextDialog>(
        Services(), [this](const std::filesystem::path& current) { return ChooseProgram(current); }, &window_);
    window_.Dialogs().Register(device::DialogKind::KeyText,
                               [this](const device::DialogRequest& request) { return OpenKeyText(request); });
}

EditDialogs::~EditDialogs()
{
    // Registering null removes these kinds. After this object is gone, DialogHost::Open answers
    // kDialogNotOpened for them instead of running lambdas that captured this.
    window_.Dialogs().Register(device::DialogKind::ProfileManager, nullptr);
    window_.Dialogs().Register(device::DialogKind::LightSyncEditor, nullptr);
    window_.Dialogs().Register(device::DialogKind::KeyText, nullptr);
}

std::optional<std::filesystem::path> EditDialogs::ChooseProgram(const std::filesystem::path& current)
{
    // Programs here mostly carry no extension: every file is offered, and Windows programs (run by Wine) apart.
    FileRequest request;
    // FileDialogFilters turns this, with an empty default extension, into "Programs (*)" and "EXE
    // (*.exe)".
    request.filter = "Programs|*|EXE|*.exe";
    request.fileName = current.filename().string();
    // The current program's folder and name prefill the dialog. DialogHost::ChooseFile still
    // replaces the folder when it is empty or lies inside the settings folder.
    request.folder = current.parent_path();
    return window_.Dialogs().ChooseFile(request);
}

int EditDialogs::OpenKeyText(const device::DialogRequest& request)
{
    // Any ItemDialog other than LaunchProgram is looked up as "AssignString". The check below
    // still rejects values that are neither LaunchProgram nor SendString.
    const auto dialog = static_cast<device::ItemDialog>(request.value);
    const device::AssignMenuItem* item =
        device::FindMenuItem(dialog == device::ItemDialog::LaunchProgram ? "AssignLaunch" : "AssignString");
    // A negative model index in the request means the currently selected model.
    const int index = request.model < 0 ? window_.Models().CurrentIndex() : request.model;
    // This is null when At gives no device or a device that is not a TKeyboardModel. Either case
    // ends in kDialogNotOpened.
    auto* model = dynamic_cast<device::TKeyboardModel*>(window_.Models().At(index));
    if ((dialog != device::ItemDialog::LaunchProgram && dialog != device::ItemDialog::SendString) || item == nullptr ||
        model == nullptr) {
        return device::kDialogNotOpened;
    }
    // The model index and profile are captured before the dialog runs. The commit afterwards
    // therefore addresses the profile that was current when the dialog opened.
    const KeyEditTarget target{index, model->CurrentProfile()};
    const bool launch = dialog == device::ItemDialog::LaunchProgram;
    // The key's text is copied out: no span into the profile lives across the dialog's loop.
    std::optional<std::string> stored = [&]() -> std::optional<std::string> {
        const device::KeyAssignmentAreas areas = model->Profiles().AssignmentAreas(target.profile);
        // A key that is outside the profile's assignment areas opens no dialog.
        if (!areas.HasKey(request.key)) {
            return std::nullopt;
        }
        return launch ? areas.LaunchPath(request.key) : areas.KeyString(request.key);
    }();
    if (!stored) {
        return device::kDialogNotOpened;
    }
    std::string text = std::move(*stored);
    const int result = keyText_->Execute(launch ? dialogs::KeyTextDialog::Kind::LaunchProgram
                                                : dialogs::KeyTextDialog::Kind::SendString,
                                         window_.GetText(item->captionRow), text, window_.frameGeometry());
    if (result == dialogs::kResultOk) {
        // Only OK commits. The step receives fresh assignment areas and reports success only when
        // AssignAction answers Assigned. It captures the key, the item pointer and the edited text
        // by value, so it does not depend on the request.
        CommitKeyEdit(window_, target, [key = request.key, item, text](device::KeyAssignmentAreas& fresh) {
            return device::AssignAction(fresh, key, *item, text) == device::AssignResult::Assigned;
        });
    }
    return result;
}

// The text and placement callbacks reach the window through this object's this pointer, so the
// services are valid only while EditDialogs lives.
dialogs::EditServices EditDialogs::Services() const
{
    dialogs::EditServices services;
    services.skinsFolder = window_.SkinsFolder();
    services.text = [this](int row) { return window_.GetText(row); };
    services.placeOverElement = [this](skin::TSkin& skin, std::string_view element, QWidget& control, bool focus) {
        return window_.PlaceOverElement(&skin, element, control, focus, std::nullopt, std::nullopt);
    };
    return services;
}

} // namespace app
