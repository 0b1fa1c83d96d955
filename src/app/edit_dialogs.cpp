#include "app/edit_dialogs.h"

#include "app/main_window.h"

namespace app {

EditDialogs::EditDialogs(TForm1& window) : window_(window)
{
    dialogs::ProfileManager::Actions actions;
    actions.apply = [this](const device::ProfileExchange& block) {
        window_.Exchange() = block;
        window_.ManageProfiles(1, {});
    };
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
    actions.chooseProgram = [this](const std::filesystem::path& current) {
        // Programs here carry no extension: every file is offered.
        FileRequest request;
        request.filter = "EXE|*";
        request.fileName = current.filename().string();
        request.folder = current.parent_path();
        return window_.Dialogs().ChooseFile(request);
    };
    profileManager_ = std::make_unique<dialogs::ProfileManager>(Services(), std::move(actions), &window_);
    window_.Dialogs().Register(device::DialogKind::ProfileManager, [this](const device::DialogRequest& request) {
        const QRect area(request.anchor.left, request.anchor.top, request.anchor.Width(), request.anchor.Height());
        return Suspended([&] { return profileManager_->Execute(window_.Exchange(), area); });
    });

    dialogs::LightSyncEditor::Actions sync;
    sync.broadcast = [this](const core::LightSyncRecord* record, bool final, bool preview, int kind) {
        window_.BroadcastLightSync(record, final, preview, kind);
    };
    sync.presentDeviceMask = [this] { return window_.Models().PresentDeviceMask(); };
    lightSyncEditor_ = std::make_unique<dialogs::LightSyncEditor>(Services(), std::move(sync), &window_);
    window_.Dialogs().Register(device::DialogKind::LightSyncEditor, [this](const device::DialogRequest& request) {
        const QRect area(request.anchor.left, request.anchor.top, request.anchor.Width(), request.anchor.Height());
        return Suspended([&] { return lightSyncEditor_->Execute(window_.LightSync().Working(), area); });
    });
}

EditDialogs::~EditDialogs()
{
    window_.Dialogs().Register(device::DialogKind::ProfileManager, nullptr);
    window_.Dialogs().Register(device::DialogKind::LightSyncEditor, nullptr);
}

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

int EditDialogs::Suspended(const std::function<int()>& run)
{
    ProgramSwitching& switching = window_.DeviceServices().Switching();
    switching.Hold(true);
    const int result = run();
    switching.Hold(false);
    return result;
}

} // namespace app
