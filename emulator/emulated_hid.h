#pragma once

#include "emulator/kept_keyboard.h"
#include "emulator/software_keyboard.h"
#include "platform/event_loop.h"
#include "platform/hid.h"
#include "platform/hid_descriptor.h"
#include "platform/io_thread.h"

#include <deque>
#include <memory>
#include <vector>

namespace emulator {

class EmulatedHidController;

// The HID interface of a plugged-in software keyboard, as the emulated controller lends it out.
class EmulatedHidDevice final : public platform::HidDevice
{
public:
    // vendor: the interface the keyboard answers transfers on; its other interfaces refuse them.
    EmulatedHidDevice(platform::HidIdentity identity, std::shared_ptr<SoftwareKeyboard> keyboard,
                      platform::HidCollectionInfo collection, bool vendor, platform::EventLoop& loop);
    ~EmulatedHidDevice() override;
    EmulatedHidDevice(const EmulatedHidDevice&) = delete;
    EmulatedHidDevice& operator=(const EmulatedHidDevice&) = delete;

    platform::HidIdentity Identity() const override { return identity_; }
    bool IsPluggedIn() const override { return pluggedIn_; }
    bool IsCheckedOut() const override { return checkedOut_; }
    std::uint16_t VendorId() const override { return vendorId_; }
    std::uint16_t ProductId() const override { return productId_; }
    std::uint16_t VersionNumber() const override { return version_; }
    std::string GetProductName() const override { return productName_; }
    // A software keyboard is "plugged in" at a place named after its model.
    std::string Location() const override { return "emulated:" + std::string(keyboard_->Model().name); }
    platform::HidCaps GetCaps() const override { return collection_.caps; }
    std::optional<std::vector<platform::HidValueCaps>> GetValueCaps(platform::HidReportType type) const override;
    [[nodiscard]] int WriteFile(core::Bytes report) override;
    [[nodiscard]] bool GetFeature(core::MutableBytes report) override;
    [[nodiscard]] bool SetFeature(core::Bytes report) override;

    const std::shared_ptr<SoftwareKeyboard>& Keyboard() const { return keyboard_; }
    bool IsVendorInterface() const { return vendor_; }

private:
    friend class EmulatedHidController;

    // Sits out the keyboard's feature stall on the I/O thread while the loop runs; false when the interface
    // went meanwhile (this object may be gone then).
    bool SitOutStall();

    platform::HidIdentity identity_;
    std::shared_ptr<SoftwareKeyboard> keyboard_;
    platform::HidCollectionInfo collection_;
    bool vendor_;
    // What the system read when the keyboard was plugged in.
    std::uint16_t vendorId_;
    std::uint16_t productId_;
    std::uint16_t version_;
    std::string productName_;
    bool pluggedIn_ = true;
    bool checkedOut_ = false;
    platform::EventLoop& loop_;
    std::unique_ptr<platform::IoThread> ioThread_;
    // Cleared when the object goes, so that a stall that outlived it knows.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Input reports not yet handed to the program.
    std::deque<std::vector<std::uint8_t>> pendingInput_;
    bool deliveryPosted_ = false;
};

// A HID controller whose devices are software keyboards. Plugging, unplugging and input reports reach
// the program through the event loop, as the real controller delivers them: a device change is raised
// on a later turn of the loop, an input report is handed over when the loop runs.
class EmulatedHidController final : public platform::HidController
{
public:
    explicit EmulatedHidController(platform::EventLoop& loop);
    ~EmulatedHidController() override;
    EmulatedHidController(const EmulatedHidController&) = delete;
    EmulatedHidController& operator=(const EmulatedHidController&) = delete;

    // Plugs a keyboard in with every interface it presents; the identity of its vendor interface (0 when a
    // descriptor cannot be read).
    platform::HidIdentity Plug(std::shared_ptr<SoftwareKeyboard> keyboard);
    // Unplugs every interface of the keyboard; false when it is not plugged in.
    bool Unplug(const SoftwareKeyboard& keyboard);
    // Whether a keyboard comes back after a firmware update restarted it (it does by default).
    void SetReturnAfterRestart(bool on) { returnAfterRestart_ = on; }
    // The plugged-in vendor interface of a keyboard, null when there is none.
    EmulatedHidDevice* DeviceOf(const SoftwareKeyboard& keyboard) const;
    // Every plugged-in interface of a keyboard, in the order the system lists them.
    std::vector<EmulatedHidDevice*> InterfacesOf(const SoftwareKeyboard& keyboard) const;
    std::size_t DeviceCount() const { return devices_.size(); }
    // Something that feeds the keyboards from outside (the key presses a test asks for), ended before them.
    void KeepFeed(std::unique_ptr<platform::FdWatch> feed) { feed_ = std::move(feed); }
    // The files that keep the keyboards' memory, written a last time when the controller ends.
    void KeepState(std::unique_ptr<KeptKeyboard> kept) { kept_.push_back(std::move(kept)); }

    void SetEvents(platform::HidEvents* events) override { events_ = events; }
    void Enumerate() override;
    [[nodiscard]] platform::HidDevice* CheckOutByCallback(const CheckOutCallback& accept) override;
    void CheckIn(platform::HidDevice*& device) override;
    // The keyboard is unplugged and plugged in again: the released interface stays until checked in.
    void Release(platform::HidDevice& device) override;

private:
    void Remove(EmulatedHidDevice* device);
    void PostDeviceChange();
    void Deliver(platform::HidIdentity identity, std::vector<std::uint8_t> report);
    void PostNextInput(platform::HidIdentity identity);
    EmulatedHidDevice* Find(platform::HidIdentity identity) const;

    platform::EventLoop& loop_;
    platform::HidEvents* events_ = nullptr;
    std::vector<std::unique_ptr<EmulatedHidDevice>> devices_;
    std::unique_ptr<platform::FdWatch> feed_;
    std::vector<std::unique_ptr<KeptKeyboard>> kept_;
    platform::HidIdentity nextIdentity_ = 1;
    bool returnAfterRestart_ = true;
    // Tasks posted to the loop hold this weakly: they do nothing once the controller is gone.
    std::shared_ptr<EmulatedHidController*> self_;
};

} // namespace emulator
