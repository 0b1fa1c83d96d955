#pragma once

#include "app/main_window.h"
#include "device/firmware_update.h"
#include "update/form_update.h"
#include "update/update_controller.h"

namespace app {

// Joins the firmware update window to the main window: the availability check after start-up and every device
// change, "Update Tool" and "Update Button" (through the dialog host), the tray's "Check Update", the file
// dialog, the update marks the device services answer from, and the header after an update.
class UpdateWindowLink final : private update::UpdateHost
{
public:
    explicit UpdateWindowLink(TForm1& window);
    ~UpdateWindowLink() override;
    UpdateWindowLink(const UpdateWindowLink&) = delete;
    UpdateWindowLink& operator=(const UpdateWindowLink&) = delete;

    update::UpdateController& Controller() { return controller_; }
    update::TFormUpdate& Window() { return form_; }

private:
    // ---- update::UpdateHost ----
    std::optional<std::filesystem::path> ChooseFirmwareFile(const std::string& filter,
                                                            const std::string& defaultExtension) override;
    device::FirmwareUpdateMarks& Marks() override { return marks_; }
    void SetUpdateCount(int count) override;
    void UpdateEnded(device::TClassDevice& model) override;

    // Keeps the marks and hands them to the device services at every change.
    class PublishedMarks final : public device::FirmwareUpdateMarks
    {
    public:
        explicit PublishedMarks(WindowDeviceServices& services) : services_(services) {}
        void Begin(const device::TClassDevice& target) override;
        void ReleaseInterface() override;
        void End() override;

    private:
        void Publish();

        WindowDeviceServices& services_;
        device::FirmwareUpdateFlags flags_;
    };

    TForm1& window_;
    PublishedMarks marks_;
    update::UpdateController controller_;
    update::TFormUpdate form_;
};

} // namespace app
