#pragma once

#include "app/dialog_host.h"
#include "app/model_registry.h"
#include "app/program_switching.h"
#include "app/window_services.h"
#include "core/language.h"
#include "device/device_clock.h"
#include "device/device_services.h"
#include "macro/macro_store.h"
#include "platform/event_loop.h"
#include "platform/hid.h"
#include "platform/key_repeat.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace app {

// Where a model's built-in firmware image comes from: the checked file beside the program, or made-up images
// for the software keyboards.
using BuiltInFirmwareSource = std::function<device::BuiltInFirmware(
    const device::FirmwareModel& model, std::uint32_t minVersion, std::uint32_t maxVersion)>;

// The same source, telling "<model>, "<image name>" define Error!" for a built-in image whose name does not parse
// or names a version the model does not take: the model then offers no built-in update.
BuiltInFirmwareSource TellingBadImageNames(BuiltInFirmwareSource source,
                                           std::function<void(const std::string& text)> tell);

// What the device layer takes from the application, given by the main window's parts. The services own
// the firmware-update marks and the program-based profile switching.
class WindowDeviceServices final : public device::DeviceServices
{
public:
    // The few things only the window itself knows.
    class Window
    {
    public:
        virtual ~Window() = default;
        virtual device::MainWindowState State() const = 0;
        virtual std::intptr_t Handle() const = 0;
        // Queues a call of the window's message handler.
        virtual void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
        virtual bool IsTerminating() const = 0;
        virtual bool IsPopupMenuShowing() const = 0;
    };

    struct Parts
    {
        Window& window;
        platform::EventLoop& loop;
        const core::Languages& languages;
        std::filesystem::path skinsFolder;
        std::filesystem::path configFolder;
        ModelRegistry& models;
        WindowServices& windowServices;
        DialogHost& dialogs;
        macro::MacroStore& macros;
        platform::KeyRepeatService& keyRepeat;
        BuiltInFirmwareSource builtInFirmware;
    };

    explicit WindowDeviceServices(Parts parts);

    // The HID controller exists from the core's start on; every model is made after it.
    void SetHidController(platform::HidController* hid) { hid_ = hid; }
    bool HasHidController() const { return hid_ != nullptr; }
    // The marks of a running firmware update.
    void SetFirmwareUpdate(bool running, const device::TClassDevice* target, bool ownsInterface);
    ProgramSwitching& Switching() { return switching_; }

    void PumpEvents(std::chrono::microseconds maxWait) override;
    bool IsTerminating() const override;
    const device::DeviceClock& Clock() const override { return clock_; }
    platform::HidController& HidController() override { return *hid_; }
    std::string Text(int row) const override { return parts_.languages.GetText(row); }
    std::filesystem::path SkinsFolder() const override { return parts_.skinsFolder; }
    std::filesystem::path ConfigFolder() const override { return parts_.configFolder; }
    device::MainWindowState MainWindow() const override { return parts_.window.State(); }
    std::intptr_t MainWindowHandle() const override { return parts_.window.Handle(); }
    int ModelCount() const override { return parts_.models.Count(); }
    device::TClassDevice* Model(int index) const override { return parts_.models.At(index); }
    int ModelIndexOf(const device::TClassDevice* model) const override { return parts_.models.IndexOf(model); }
    device::TClassDevice* CurrentModel() const override { return parts_.models.Current(); }
    void PostToMainWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void LockUserInterface() override { parts_.windowServices.LockUserInterface(true); }
    void UnlockUserInterface() override { parts_.windowServices.LockUserInterface(false); }
    bool IsUserInterfaceLocked() const override { return parts_.windowServices.IsLocked(); }
    bool IsPopupMenuShowing() const override { return parts_.window.IsPopupMenuShowing(); }
    bool IsSkinHandlerRunning() const override;
    std::unique_ptr<device::DeviceTimer> CreateTimer(std::function<void()> onTimer) override;
    device::MessageResult ShowMessageBox(const std::string& skinFile, const std::string& message,
                                         const std::string& title, const std::string& secondMessage) override;
    int OpenDialog(const device::DialogRequest& request) override { return parts_.dialogs.Open(request); }
    bool IsFirmwareUpdateRunning() const override { return updateRunning_; }
    const device::TClassDevice* FirmwareUpdateTarget() const override { return updateTarget_; }
    bool FirmwareUpdateOwnsInterface() const override { return updateOwnsInterface_; }
    void AdoptReadBackMacro(device::ButtonRecord& record) override;
    void SetProgramSwitching(bool active, bool remember) override;
    void ProgramPathsChanged() override { switching_.Refresh(); }
    std::string LinkedProgramFile(const std::string& path) const override { return switching_.LinkedFile(path); }
    void ProfileSelected(const device::TClassDevice& model) override
    {
        if (onProfileSelected) {
            onProfileSelected(model);
        }
    }
    // The window's part when a model showed another profile.
    std::function<void(const device::TClassDevice&)> onProfileSelected;
    platform::KeyRepeatService& KeyRepeat() override { return parts_.keyRepeat; }
    device::BuiltInFirmware BuiltInFirmwareFor(const device::FirmwareModel& model, std::uint32_t minVersion,
                                               std::uint32_t maxVersion) const override;

private:
    Parts parts_;
    device::SteadyDeviceClock clock_;
    platform::HidController* hid_ = nullptr;
    ProgramSwitching switching_;
    bool updateRunning_ = false;
    bool updateOwnsInterface_ = false;
    const device::TClassDevice* updateTarget_ = nullptr;
};

} // namespace app
