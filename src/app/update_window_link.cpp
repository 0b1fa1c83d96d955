/*
 * Wires the firmware update controller and its window to the main window. The constructor
 * registers the dialog handler, the tray's check-update hook, and the window's update-check and
 * language hooks, and the destructor clears each of them. As the controller's UpdateHost it picks
 * files through the window's dialogs and reports counts to the header. It also publishes the
 * update marks to the device services at every change.
 */
#include "app/update_window_link.h"

#include "app/header_texts.h"
#include "core/log.h"

namespace app {

// marks_ and controller_ are declared before form_, so the controller exists before the form that
// takes it.
UpdateWindowLink::UpdateWindowLink(TForm1& window)
    : window_(window), marks_(window.DeviceServices()), controller_(window.DeviceServices(), *this),
      form_(window.DeviceServices(), controller_, [&window] { return window.geometry(); })
{
    form_.fontFace = [&window] { return window.FontFace(); };
    window.Dialogs().Register(device::DialogKind::UpdateWindow, [this](const device::DialogRequest& request) {
        // The request's value is passed as a flag: any nonzero value means true.
        return form_.Execute(request.value != 0);
    });
    window.Tray().onCheckUpdate = [&window] {
        window.Dialogs().Open(device::DialogRequest::For(device::DialogKind::UpdateWindow, -1));
    };
    window.checkFirmwareUpdates = [this] { controller_.CheckAvailability(); };
    window.onLanguageChanged = [this] { form_.ApplyLanguage(); };
}

UpdateWindowLink::~UpdateWindowLink()
{
    window_.onLanguageChanged = nullptr;
    window_.checkFirmwareUpdates = nullptr;
    window_.Tray().onCheckUpdate = nullptr;
    window_.Dialogs().Register(device::DialogKind::UpdateWindow, nullptr);
}

std::optional<std::filesystem::path> UpdateWindowLink::ChooseFirmwareFile(const std::string& filter,
                                                                          const std::string& defaultExtension)
{
    FileRequest request;
    request.defaultExtension = defaultExtension;
    request.filter = filter;
    return window_.Dialogs().ChooseFile(request);
}

void UpdateWindowLink::SetUpdateCount(int count)
{
    // The list is set before the count, so the header shows both from the same check.
    window_.Header().SetUpdateList(controller_.AvailableList());
    window_.Header().SetUpdateCount(count);
}

void UpdateWindowLink::UpdateEnded(device::TClassDevice& model)
{
    // The keyboard came back as a new device: the window shows it as it is now, with its new version.
    const int index = window_.DeviceServices().ModelIndexOf(&model);
    // When the model cannot be selected, the header is refreshed anyway so it shows the new
    // version.
    if (!window_.SelectModel(index, true)) {
        window_.Header().Refresh();
    }
    core::Log(core::LogCategory::Update,
              "the header shows FW: " +
                  CurrentFirmwareText(window_.Models().Current(), window_.DeviceServices().IsFirmwareUpdateRunning()));
}

void UpdateWindowLink::PublishedMarks::Begin(const device::TClassDevice& target)
{
    // Each mark change is followed by Publish, so the device services never answer from stale
    // flags.
    flags_.Begin(target);
    Publish();
}

void UpdateWindowLink::PublishedMarks::ReleaseInterface()
{
    flags_.ReleaseInterface();
    Publish();
}

void UpdateWindowLink::PublishedMarks::End()
{
    flags_.End();
    Publish();
}

void UpdateWindowLink::PublishedMarks::Publish()
{
    services_.SetFirmwareUpdate(flags_.IsRunning(), flags_.Target(), flags_.OwnsInterface());
}

} // namespace app
