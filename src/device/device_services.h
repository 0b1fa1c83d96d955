#pragma once

#include "device/device_clock.h"
#include "device/dialog_request.h"
#include "device/firmware_image.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class HidController;
class KeyRepeatService;
} // namespace platform

namespace device {

// Message to the main window: a key of the keyboard wants its program launched or its text typed.
inline constexpr std::uint32_t kMsgKeyAction = 1138;

class ButtonRecord;
class TClassDevice;

// A repeating timer on the GUI thread, like the timers of the pages and models: after Start it calls its
// handler every interval until Stop. Start on a running timer starts its interval again.
class DeviceTimer
{
public:
    virtual ~DeviceTimer() = default;
    virtual void Start(std::uint32_t intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// One page of a model as the skin layer built it; the model object owns it.
class PageSkin
{
public:
    virtual ~PageSkin() = default;
    virtual void Show() = 0;
    // Clears the hover and pressed looks of every element.
    virtual void ResetMouse() = 0;
    virtual void SetFont(const std::string& fontName, int charset) = 0;
};

// Where the main window stands, as the LED preview and the launch requests need to know.
struct MainWindowState
{
    bool visible = false;
    bool minimised = false;
    bool maximised = false;
    bool foreground = false;
};

// Modal results of the skinned message box.
enum class MessageResult
{
    Ok = 1,
    Cancel = 2,
};

// What the device layer takes from the application. The main window implements it; tests use a fake.
// Everything is called on the GUI thread.
class DeviceServices
{
public:
    virtual ~DeviceServices() = default;

    // Event loop and time. PumpEvents handles pending events (timers, input reports, device changes,
    // user input); with none pending it waits at most maxWait for one.
    virtual void PumpEvents(std::chrono::microseconds maxWait) = 0;
    virtual bool IsTerminating() const = 0;
    virtual const DeviceClock& Clock() const = 0;

    // The HID controller the model objects check their keyboards out of.
    virtual platform::HidController& HidController() = 0;

    // Texts and folders. Every user-visible text is named by its row in the language tables.
    virtual std::string Text(int row) const = 0;
    virtual std::filesystem::path SkinsFolder() const = 0;
    virtual std::filesystem::path ConfigFolder() const = 0;

    // The main window and the model table.
    virtual MainWindowState MainWindow() const = 0;
    // Identifies the main window towards other programs, as the launch requests carry it.
    virtual std::intptr_t MainWindowHandle() const = 0;
    virtual int ModelCount() const = 0;
    // Null when the index is outside the table.
    virtual TClassDevice* Model(int index) const = 0;
    // Index of a model object in the table, -1 when it is not there.
    virtual int ModelIndexOf(const TClassDevice* model) const = 0;
    virtual TClassDevice* CurrentModel() const = 0;
    // Queues a message for the main window's message handler (kMsgKeyAction and the window's own).
    virtual void PostToMainWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;

    // The counted busy lock of the user interface: unlocked again when the count returns to zero.
    virtual void LockUserInterface() = 0;
    virtual void UnlockUserInterface() = 0;
    virtual bool IsUserInterfaceLocked() const = 0;
    virtual bool IsPopupMenuShowing() const = 0;
    virtual bool IsSkinHandlerRunning() const = 0;

    virtual std::unique_ptr<DeviceTimer> CreateTimer(std::function<void()> onTimer) = 0;
    virtual MessageResult ShowMessageBox(const std::string& skinFile, const std::string& message,
                                         const std::string& title, const std::string& secondMessage) = 0;
    // Opens a dialog or window of the program (counted as open while it is); its result, or
    // kDialogNotOpened when no such window exists. Services without windows open nothing.
    virtual int OpenDialog(const DialogRequest& request)
    {
        (void)request;
        return kDialogNotOpened;
    }

    // The firmware update: whether one runs, the model object it updates, and whether the update holds
    // that object's HID interface right now (the object's own transfers stand still then).
    virtual bool IsFirmwareUpdateRunning() const = 0;
    virtual const TClassDevice* FirmwareUpdateTarget() const = 0;
    virtual bool FirmwareUpdateOwnsInterface() const = 0;

    // The macro store adopts a macro read back from a keyboard into its library; the key record takes the
    // library's name for it. A record without events is left alone.
    virtual void AdoptReadBackMacro(ButtonRecord& record) = 0;
    // Program-based profile switching: suspended with (false, false), resumed with (true, false).
    virtual void SetProgramSwitching(bool active, bool remember) = 0;
    // The program paths of a model's profiles changed: the switching looks again whether any is linked.
    virtual void ProgramPathsChanged() {}
    // The file a linked program's path names, in the form in which program starts name theirs (links followed);
    // services that look at no files give the path as it is.
    virtual std::string LinkedProgramFile(const std::string& path) const { return path; }
    // A model showed another profile (the window's profile caption follows).
    virtual void ProfileSelected(const TClassDevice& model) { (void)model; }
    // The desktop's keyboard auto-repeat, which the models set from their profiles.
    virtual platform::KeyRepeatService& KeyRepeat() = 0;
    // The built-in image a model offers for updates, after every check; Absent when there is none. Real
    // keyboards only ever get the data file installed beside the program.
    virtual BuiltInFirmware BuiltInFirmwareFor(const FirmwareModel& model, std::uint32_t minVersion,
                                               std::uint32_t maxVersion) const = 0;
};

} // namespace device
