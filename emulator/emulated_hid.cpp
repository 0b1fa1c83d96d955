/*
 * Presents software keyboards as HID interfaces driven by an event loop. Plug parses each of a
 * keyboard's interface descriptors into its own EmulatedHidDevice with a fresh identity, and wires
 * the keyboard's input, unplug and re-enumerate callbacks back to the controller. Feature and
 * output reports pass only through the interface whose descriptor equals the keyboard's report
 * descriptor. A user checks an interface out before using it and checks it in afterwards, and an
 * unplugged interface lives until then. Callbacks and posted tasks reach the controller through
 * weak copies of self_, so they do nothing once it is destroyed.
 */
#include "emulator/emulated_hid.h"

#include <algorithm>
#include <thread>

namespace emulator {

EmulatedHidDevice::EmulatedHidDevice(platform::HidIdentity identity, std::shared_ptr<SoftwareKeyboard> keyboard,
                                     platform::HidCollectionInfo collection, bool vendor, platform::EventLoop& loop)
    : identity_(identity), keyboard_(std::move(keyboard)), collection_(std::move(collection)), vendor_(vendor),
      vendorId_(keyboard_->VendorId()), productId_(keyboard_->ProductId()), version_(keyboard_->VersionNumber()),
      productName_(keyboard_->ProductName()), loop_(loop)
{}

// A copy of this flag held by SitOutStall across its wait then reads false.
EmulatedHidDevice::~EmulatedHidDevice()
{
    *alive_ = false;
}

bool EmulatedHidDevice::SitOutStall()
{
    // A stall is emulated by sleeping for its length on a lazily created IO thread. The local copy
    // of alive_ is read first afterwards, so the member flags are read only while the device still
    // exists.
    const std::chrono::milliseconds stall = keyboard_->FeatureStall();
    if (stall.count() <= 0) {
        return true;
    }
    if (!ioThread_) {
        ioThread_ = std::make_unique<platform::IoThread>(loop_);
    }
    const std::shared_ptr<bool> alive = alive_;
    static_cast<void>(ioThread_->Run([stall] {
        std::this_thread::sleep_for(stall);
        return 0;
    }));
    return *alive && pluggedIn_ && checkedOut_;
}

std::optional<std::vector<platform::HidValueCaps>> EmulatedHidDevice::GetValueCaps(platform::HidReportType type) const
{
    return collection_.ValueCaps(type);
}

int EmulatedHidDevice::WriteFile(core::Bytes report)
{
    // Output reports go only to the vendor interface while it is plugged in and checked out; -1
    // otherwise.
    if (!pluggedIn_ || !checkedOut_ || !vendor_) {
        return -1;
    }
    return keyboard_->WriteOutput(report);
}

bool EmulatedHidDevice::GetFeature(core::MutableBytes report)
{
    if (!pluggedIn_ || !checkedOut_ || !vendor_ || !SitOutStall()) {
        return false;
    }
    const auto answered = keyboard_->GetFeature(report);
    // Succeeds only when the keyboard filled exactly the caller's buffer length.
    return answered && *answered == report.size();
}

bool EmulatedHidDevice::SetFeature(core::Bytes report)
{
    if (!pluggedIn_ || !checkedOut_ || !vendor_ || !SitOutStall()) {
        return false;
    }
    return keyboard_->SetFeature(report);
}

// self_ holds a pointer to this controller, and callbacks keep only weak copies of it, so
// resetting it turns every later callback into a no-op.
EmulatedHidController::EmulatedHidController(platform::EventLoop& loop)
    : loop_(loop), self_(std::make_shared<EmulatedHidController*>(this))
{}

EmulatedHidController::~EmulatedHidController()
{
    // self_ is released first so pending tasks find no controller; then the handlers are detached,
    // so a keyboard held elsewhere no longer calls in.
    self_.reset();
    for (const auto& device : devices_) {
        device->keyboard_->SetInputSink(nullptr);
        device->keyboard_->SetUnplugHandler(nullptr);
        device->keyboard_->SetReenumerateHandler(nullptr);
    }
}

platform::HidIdentity EmulatedHidController::Plug(std::shared_ptr<SoftwareKeyboard> keyboard)
{
    // Nothing is added for a null keyboard or one whose vendor interface is already plugged in. A
    // keyboard with any descriptor that fails to parse or has no collection is also refused before
    // any device is created.
    if (!keyboard || DeviceOf(*keyboard) != nullptr) {
        return 0;
    }
    const auto descriptors = keyboard->InterfaceDescriptors();
    std::vector<platform::HidDescriptorInfo> interfaces;
    for (const auto& descriptor : descriptors) {
        auto info = platform::ParseReportDescriptor(descriptor);
        if (!info || info->collections.empty()) {
            return 0;
        }
        interfaces.push_back(std::move(*info));
    }
    // Each interface is one collection here, the first of its descriptor.
    platform::HidIdentity identity = 0;
    // Every interface takes the next identity, and the vendor interface's identity is returned, or
    // 0 when no descriptor equals the report descriptor. With two descriptors where the second is
    // the vendor one, they take n and n+1 and Plug returns n+1.
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        const bool vendor = descriptors[i] == keyboard->ReportDescriptor();
        const platform::HidIdentity own = nextIdentity_++;
        devices_.push_back(std::make_unique<EmulatedHidDevice>(
            own, keyboard, std::move(interfaces[i].collections.front()), vendor, loop_));
        if (vendor) {
            identity = own;
        }
    }
    SoftwareKeyboard* raw = keyboard.get();

    const std::weak_ptr<EmulatedHidController*> weak = self_;
    // Input is always routed to the vendor identity.
    raw->SetInputSink([weak, identity](std::vector<std::uint8_t> report) {
        if (const auto self = weak.lock()) {
            (*self)->Deliver(identity, std::move(report));
        }
    });
    raw->SetUnplugHandler([weak, raw] {
        if (const auto self = weak.lock()) {
            (*self)->Unplug(*raw);
        }
    });
    // A restarted keyboard leaves now and comes back on a later turn of the loop, as a new interface.
    raw->SetReenumerateHandler([weak, raw] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        EmulatedHidController* controller = *self;
        EmulatedHidDevice* device = controller->DeviceOf(*raw);
        if (device == nullptr) {
            return;
        }
        // keep holds the keyboard because Unplug may destroy the device holding it, and the posted
        // re-plug needs it; without returnAfterRestart_ the keyboard stays away.
        std::shared_ptr<SoftwareKeyboard> keep = device->Keyboard();
        controller->Unplug(*raw);
        if (controller->returnAfterRestart_) {
            controller->loop_.Post([weak, keep] {
                if (const auto again = weak.lock()) {
                    (*again)->Plug(keep);
                }
            });
        }
    });
    PostDeviceChange();
    return identity;
}

bool EmulatedHidController::Unplug(const SoftwareKeyboard& keyboard)
{
    // Only plugged-in interfaces count, so a second unplug of the same keyboard returns false.
    const std::vector<EmulatedHidDevice*> interfaces = InterfacesOf(keyboard);
    if (interfaces.empty()) {
        return false;
    }
    // All interfaces share one keyboard, so its handlers are cleared once, through the first.
    interfaces.front()->keyboard_->SetInputSink(nullptr);
    interfaces.front()->keyboard_->SetUnplugHandler(nullptr);
    interfaces.front()->keyboard_->SetReenumerateHandler(nullptr);
    for (EmulatedHidDevice* device : interfaces) {
        device->pluggedIn_ = false;
        // A checked-out interface stays until its user checks it in.
        if (!device->checkedOut_) {
            Remove(device);
        }
    }
    PostDeviceChange();
    return true;
}

EmulatedHidDevice* EmulatedHidController::DeviceOf(const SoftwareKeyboard& keyboard) const
{
    for (EmulatedHidDevice* device : InterfacesOf(keyboard)) {
        if (device->vendor_) {
            return device;
        }
    }
    return nullptr;
}

std::vector<EmulatedHidDevice*> EmulatedHidController::InterfacesOf(const SoftwareKeyboard& keyboard) const
{
    std::vector<EmulatedHidDevice*> interfaces;
    for (const auto& device : devices_) {
        if (device->pluggedIn_ && device->keyboard_.get() == &keyboard) {
            interfaces.push_back(device.get());
        }
    }
    return interfaces;
}

void EmulatedHidController::Enumerate()
{
    // The emulated devices are always up to date; a scan finds nothing new.
}

platform::HidDevice* EmulatedHidController::CheckOutByCallback(const CheckOutCallback& accept)
{
    // The callback may pump the loop and change the list; walk a copy of the identities.
    std::vector<platform::HidIdentity> identities;
    for (const auto& device : devices_) {
        identities.push_back(device->identity_);
    }
    for (const platform::HidIdentity identity : identities) {
        EmulatedHidDevice* device = Find(identity);
        if (device == nullptr || !device->pluggedIn_ || device->checkedOut_) {
            continue;
        }
        if (accept(*device)) {
            // The device is looked up again because the callback may have removed it or checked it
            // out. The first interface that is accepted and still available is checked out.
            device = Find(identity);
            if (device != nullptr && device->pluggedIn_ && !device->checkedOut_) {
                device->checkedOut_ = true;
                return device;
            }
        }
    }
    return nullptr;
}

void EmulatedHidController::CheckIn(platform::HidDevice*& device)
{
    // The caller's pointer is always nulled, and an interface unplugged while checked out is
    // removed now.
    auto* emulated = Find(device != nullptr ? device->Identity() : 0);
    device = nullptr;
    if (emulated == nullptr) {
        return;
    }
    emulated->checkedOut_ = false;
    if (!emulated->pluggedIn_) {
        Remove(emulated);
    }
}

void EmulatedHidController::Release(platform::HidDevice& device)
{
    EmulatedHidDevice* own = Find(device.Identity());
    if (own == nullptr || !own->pluggedIn_) {
        return;
    }
    // Releasing re-plugs the whole keyboard, which gives all its interfaces new identities. The
    // local shared pointer keeps the keyboard alive while Unplug removes the devices that are not
    // checked out.
    const std::shared_ptr<SoftwareKeyboard> keyboard = own->keyboard_;
    Unplug(*keyboard);
    static_cast<void>(Plug(keyboard));
}

void EmulatedHidController::Remove(EmulatedHidDevice* device)
{
    // Destroys the device, so any pointer to it is invalid afterwards.
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [device](const auto& candidate) { return candidate.get() == device; }),
                   devices_.end());
}

void EmulatedHidController::PostDeviceChange()
{
    const std::weak_ptr<EmulatedHidController*> weak = self_;
    // Notices are posted rather than called, so listeners hear of a plug or unplug on a later turn
    // of the loop.
    loop_.Post([weak] {
        const auto self = weak.lock();
        if (self && (*self)->events_ != nullptr) {
            (*self)->events_->OnDeviceChange();
        }
    });
}

void EmulatedHidController::Deliver(platform::HidIdentity identity, std::vector<std::uint8_t> report)
{
    EmulatedHidDevice* device = Find(identity);
    // Empty reports are dropped, since delivery reads byte 0. Reports queue per interface with at
    // most one delivery task posted, so a burst is handed over one report per turn.
    if (device == nullptr || report.empty()) {
        return;
    }
    device->pendingInput_.push_back(std::move(report));
    if (!device->deliveryPosted_) {
        device->deliveryPosted_ = true;
        PostNextInput(identity);
    }
}

// Like a reader thread that hands one report to the GUI thread and waits until it was handled before it
// hands over the next: one report per turn of the loop.
void EmulatedHidController::PostNextInput(platform::HidIdentity identity)
{
    const std::weak_ptr<EmulatedHidController*> weak = self_;
    loop_.Post([weak, identity] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        EmulatedHidController* controller = *self;
        EmulatedHidDevice* device = controller->Find(identity);
        if (device == nullptr || device->pendingInput_.empty()) {
            return;
        }
        // Each task takes one report and posts the next while more wait. Clearing deliveryPosted_
        // when the queue empties lets the next Deliver start a new chain.
        const std::vector<std::uint8_t> report = std::move(device->pendingInput_.front());
        device->pendingInput_.pop_front();
        if (device->pendingInput_.empty()) {
            device->deliveryPosted_ = false;
        } else {
            controller->PostNextInput(identity);
        }
        // Input reports are read only while the interface is checked out.
        if (controller->events_ != nullptr && device->pluggedIn_ && device->checkedOut_) {
            // Byte 0 is the report id and the rest its payload. The report is already popped, so
            // one that arrives while the interface is not checked out is discarded.
            controller->events_->OnDeviceData(*device, report[0], core::Bytes(report).subspan(1));
        }
    });
}

EmulatedHidDevice* EmulatedHidController::Find(platform::HidIdentity identity) const
{
    // Linear search by identity; null when none matches, as for a removed device.
    for (const auto& device : devices_) {
        if (device->identity_ == identity) {
            return device.get();
        }
    }
    return nullptr;
}

} // namespace emulator
