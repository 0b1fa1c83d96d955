/*
 * Gives the device layer what it needs from the application by forwarding each call to a part of
 * the main window held in parts_: the window, event loop, model registry, dialog host, macro store
 * and built-in firmware source. The firmware-update marks are plain fields that SetFirmwareUpdate
 * sets together and the device layer reads back. Program switching is built in the constructor
 * with callbacks that reach the window through parts_, so parts_ must be initialised before
 * switching_, as the member order of the class ensures.
 */
#include "app/window_device_services.h"

#include "core/text.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"
#include "skin/message_box.h"
#include "skin/skin.h"

#include <QObject>
#include <QTimer>

#include <utility>

namespace app {

namespace {

// A device timer of the models: a repeating Qt timer on the GUI thread.
class QtDeviceTimer final : public device::DeviceTimer
{
public:
    explicit QtDeviceTimer(std::function<void()> onTimer)
    {
        // The timer itself is the receiver context, so the connection ends with the timer and
        // onTimer cannot run after this object is gone.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(onTimer));
    }
    // QTimer takes an int interval, so intervalMs is narrowed here.
    void Start(std::uint32_t intervalMs) override { timer_.start(static_cast<int>(intervalMs)); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

WindowDeviceServices::WindowDeviceServices(Parts parts)
    : parts_(std::move(parts)), switching_(
                                    parts_.models,
                                    [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
                                        parts_.window.Post(message, wParam, lParam);
                                    },
                                    [this] { return parts_.window.Handle(); })
{}

void WindowDeviceServices::SetFirmwareUpdate(bool running, const device::TClassDevice* target, bool ownsInterface)
{
    updateRunning_ = running;
    // A target and interface ownership are kept only while an update runs, so stopping clears
    // both: outside an update the target is null and ownership false.
    updateTarget_ = running ? target : nullptr;
    updateOwnsInterface_ = running && ownsInterface;
}

void WindowDeviceServices::PumpEvents(std::chrono::microseconds maxWait)
{
    parts_.loop.ProcessEvents(maxWait);
}

bool WindowDeviceServices::IsTerminating() const
{
    // Either side terminating is enough.
    return parts_.window.IsTerminating() || parts_.loop.IsTerminating();
}

void WindowDeviceServices::PostToMainWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    parts_.window.Post(message, wParam, lParam);
}

bool WindowDeviceServices::IsSkinHandlerRunning() const
{
    return skin::RunningHandlers() > 0;
}

std::unique_ptr<device::DeviceTimer> WindowDeviceServices::CreateTimer(std::function<void()> onTimer)
{
    return std::make_unique<QtDeviceTimer>(std::move(onTimer));
}

device::MessageResult WindowDeviceServices::ShowMessageBox(const std::string& skinFile, const std::string& message,
                                                           const std::string& title, const std::string& secondMessage)
{
    // Only the skin's OK result maps to Ok; every other modal result becomes Cancel.
    return parts_.dialogs.MessageBox(skinFile, message, title, secondMessage) == skin::kModalOk
               ? device::MessageResult::Ok
               : device::MessageResult::Cancel;
}

void WindowDeviceServices::AdoptReadBackMacro(device::ButtonRecord& record)
{
    parts_.macros.AdoptUnnamedMacro(record);
}

void WindowDeviceServices::SetProgramSwitching(bool active, bool remember)
{
    switching_.Set(active, remember);
}

BuiltInFirmwareSource TellingBadImageNames(BuiltInFirmwareSource source,
                                           std::function<void(const std::string& text)> tell)
{
    return [source = std::move(source), tell = std::move(tell)](const device::FirmwareModel& model,
                                                                std::uint32_t minVersion, std::uint32_t maxVersion) {
        // An empty source gives a default BuiltInFirmware; only a BadName result with a tell
        // function goes on to the message, and every result is returned unchanged.
        device::BuiltInFirmware firmware = source ? source(model, minVersion, maxVersion) : device::BuiltInFirmware{};
        if (firmware.status != device::BuiltInFirmwareStatus::BadName || !tell) {
            return firmware;
        }
        // Without a table entry for this firmware model, the project name stays; the loop does not
        // stop at a match, so the last matching entry wins.
        std::string_view shortName = model.projectName;
        for (const device::ModelEntry& entry : device::kModelTable) {
            if (device::DescriptionOf(entry.kind).firmware == &model) {
                shortName = entry.name;
            }
        }
        // The precision form prints string_views, which need not end in a null; a short name abc
        // and image name img give: abc, "img" define Error!
        tell(core::FormatText("%.*s, \"%.*s\" define Error!", static_cast<int>(shortName.size()), shortName.data(),
                              static_cast<int>(model.builtInName.size()), model.builtInName.data()));
        return firmware;
    };
}

device::BuiltInFirmware WindowDeviceServices::BuiltInFirmwareFor(const device::FirmwareModel& model,
                                                                 std::uint32_t minVersion,
                                                                 std::uint32_t maxVersion) const
{
    // This calls the source as it was given in the parts, so bad names are told only when that
    // source was wrapped by TellingBadImageNames.
    return parts_.builtInFirmware ? parts_.builtInFirmware(model, minVersion, maxVersion) : device::BuiltInFirmware{};
}

} // namespace app
