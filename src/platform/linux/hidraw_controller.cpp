/*
 * Turns each top-level collection of each hidraw node into a device with a fresh identity, and
 * lends these devices out on the GUI thread. Rescan compares a new scan with the list: interfaces
 * of vanished nodes become unplugged and are dropped once nobody holds them, new nodes are parsed
 * and added, and unparsable ones are set aside. Checking out opens two handles, one for transfers
 * through an IoThread and one for a reader thread. The reader posts each input report to the event
 * loop and waits until it has run, and posted tasks reach the controller only through a weak
 * pointer.
 */
#include "platform/linux/hidraw_controller.h"

#include "core/log.h"
#include "platform/hid_descriptor.h"
#include "platform/io_thread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Large enough for any report of any collection on the node.
constexpr std::size_t kReadBufferSize = 4096;

// What a reader thread and the GUI thread share.
struct ReaderState
{
    // Guards stop, posted and handled; changed is signalled whenever stop is set or a posted
    // report has been handled.
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    // posted numbers the reports handed to the GUI thread and handled is the highest number whose
    // task has run, so the reader waits while handled is behind its latest report.
    std::uint64_t posted = 0;
    std::uint64_t handled = 0;
};

} // namespace

// One top-level collection of one node as a HidDevice; the controller reads and sets its public
// fields directly.
class HidrawDevice final : public HidDevice
{
public:
    HidrawDevice(HidIdentity identity, const HidrawNode& node, HidCollectionInfo collection, bool usesReportIds,
                 bool soleCollection)
        : identity_(identity), node_(node), collection_(std::move(collection)), usesReportIds_(usesReportIds),
          soleCollection_(soleCollection)
    {
        // The descriptor has already been parsed into collection, so this copy is dropped rather
        // than kept by every interface of the node.
        node_.reportDescriptor.clear();
    }
    // The reader thread holds this object's address for Owns, so it must be joined before the
    // members go.
    ~HidrawDevice() override { StopReader(); }

    HidIdentity Identity() const override { return identity_; }
    bool IsPluggedIn() const override { return pluggedIn_; }
    bool IsCheckedOut() const override { return checkedOut_; }
    std::uint16_t VendorId() const override { return node_.vendorId; }
    std::uint16_t ProductId() const override { return node_.productId; }
    std::uint16_t VersionNumber() const override { return node_.versionNumber; }
    std::string GetProductName() const override { return node_.productName; }
    std::string Location() const override { return node_.location; }
    HidCaps GetCaps() const override { return collection_.caps; }
    std::optional<std::vector<HidValueCaps>> GetValueCaps(HidReportType type) const override
    {
        return collection_.ValueCaps(type);
    }

    // Each transfer runs on the device's I/O thread; the caller's buffer lives until the wait ends, and
    // nothing of this object is touched after it (the wait may check the device in).
    [[nodiscard]] int WriteFile(core::Bytes report) override
    {
        // Byte 0 is the report id, 0 for an interface without ids (the kernel leaves that byte out).
        if (!Usable() || report.empty()) {
            return -1;
        }
        // The task keeps its own reference to the handle, so the handle outlives a check-in that
        // runs during the wait.
        return ioThread_->Run([io = io_, report] { return io->Write(report); });
    }

    [[nodiscard]] bool GetFeature(core::MutableBytes report) override
    {
        if (!Usable() || report.empty()) {
            return false;
        }
        // Success needs the whole report moved: for a 9-byte report a result of 9 gives true,
        // while 5, a failure or a cancelled call (-1) gives false.
        return ioThread_->Run([io = io_, report] { return io->GetFeature(report); }) == static_cast<int>(report.size());
    }

    [[nodiscard]] bool SetFeature(core::Bytes report) override
    {
        if (!Usable() || report.empty()) {
            return false;
        }
        return ioThread_->Run([io = io_, report] { return io->SendFeature(report); }) ==
               static_cast<int>(report.size());
    }

    // A node with a single collection owns every report, including id 0 of an interface without
    // ids; otherwise only the input ids listed for this collection count, so with ids {1, 2} a
    // report with id 3 belongs to another interface of the node.
    bool Owns(std::uint8_t reportId) const
    {
        if (soleCollection_) {
            return true;
        }
        const auto& ids = collection_.ReportIds(HidReportType::Input);
        return std::find(ids.begin(), ids.end(), reportId) != ids.end();
    }

    void StartReader(std::unique_ptr<HidrawHandle> handle, EventLoop& loop,
                     const std::shared_ptr<HidrawController*>& controller, int timeoutMs);
    // Setting stop under the lock and notifying wakes a reader that waits on the GUI thread; one
    // blocked in Read sees stop after at most one read time-out, so the join is bounded by that.
    void StopReader()
    {
        if (!reader_) {
            return;
        }
        {
            std::lock_guard lock(reader_->mutex);
            reader_->stop = true;
        }
        reader_->changed.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
        // Tasks already posted still hold the state and see stop, so they deliver nothing after
        // this.
        reader_.reset();
    }

    HidIdentity identity_;
    HidrawNode node_;
    HidCollectionInfo collection_;
    bool usesReportIds_;
    bool soleCollection_;
    bool pluggedIn_ = true;
    bool checkedOut_ = false;
    std::shared_ptr<HidrawHandle> io_;
    std::unique_ptr<IoThread> ioThread_;

private:
    // io_ and ioThread_ are only set between check-out and check-in, so a device that was never
    // checked out fails here too.
    bool Usable() const { return pluggedIn_ && checkedOut_ && io_ && ioThread_; }

    std::shared_ptr<ReaderState> reader_;
    std::thread thread_;
};

void HidrawDevice::StartReader(std::unique_ptr<HidrawHandle> handle, EventLoop& loop,
                               const std::shared_ptr<HidrawController*>& controller, int timeoutMs)
{
    // The thread and every task it posts share this state; the controller is reached only through
    // the weak pointer, so tasks left in the loop do nothing once it is gone.
    reader_ = std::make_shared<ReaderState>();
    const std::weak_ptr<HidrawController*> weak = controller;
    thread_ = std::thread([state = reader_, handle = std::move(handle), &loop, weak, timeoutMs, identity = identity_,
                           usesIds = usesReportIds_, device = this]() {
        std::vector<std::uint8_t> buffer(kReadBufferSize);
        while (true) {
            {
                std::lock_guard lock(state->mutex);
                if (state->stop) {
                    return;
                }
            }
            const int read = handle->Read(buffer, timeoutMs);
            // A time-out or an interrupted wait only goes round again to look at stop.
            if (read == 0 || read == kReadInterrupted) {
                continue;
            }
            // Any other failure ends the thread for good; the controller decides on the GUI thread
            // what becomes of the node.
            if (read < 0) {
                loop.Post([weak, identity] {
                    if (const auto self = weak.lock()) {
                        (*self)->ReadFailed(identity);
                    }
                });
                return;
            }
            std::vector<std::uint8_t> report(buffer.begin(), buffer.begin() + read);
            // With ids, byte 0 is the id and is cut off: a 9-byte read starting with 0x01 gives id
            // 1 and an 8-byte report; without ids the id is 0 and every byte is kept.
            const std::uint8_t reportId = usesIds ? report[0] : 0;
            if (usesIds) {
                report.erase(report.begin());
            }
            // Only this collection's reports; Owns reads constant data of the device.
            if (!device->Owns(reportId)) {
                continue;
            }
            // Numbered under the lock so the task and the wait below agree on which report this
            // is.
            std::uint64_t sequence = 0;
            {
                std::lock_guard lock(state->mutex);
                sequence = ++state->posted;
            }
            // Runs on the GUI thread; it records the report as handled even when it delivered
            // nothing, so the counter only grows and the waiting reader is always woken.
            loop.Post([state, weak, identity, reportId, sequence, report = std::move(report)] {
                bool deliver = false;
                {
                    std::lock_guard lock(state->mutex);
                    deliver = !state->stop;
                }
                if (deliver) {
                    if (const auto self = weak.lock()) {
                        (*self)->DeliverInput(identity, reportId, report);
                    }
                }
                {
                    std::lock_guard lock(state->mutex);
                    state->handled = std::max(state->handled, sequence);
                }
                state->changed.notify_all();
            });
            // Wait until the GUI thread handled it, or until told to stop.
            std::unique_lock lock(state->mutex);
            // Only one report per device is ever waiting in the loop, so reports arrive in the
            // order read; if the loop never runs the task, only StopReader ends this wait.
            state->changed.wait(lock, [&] { return state->stop || state->handled >= sequence; });
            if (state->stop) {
                return;
            }
        }
    });
}

// Unless a sink is set later, messages go to the log's user category; self_ is the pointer that
// posted tasks hold weakly.
HidrawController::HidrawController(std::unique_ptr<HidrawSystem> system, EventLoop& loop, int readTimeoutMs,
                                   int rescanIntervalMs)
    : system_(std::move(system)), loop_(loop), readTimeoutMs_(readTimeoutMs), rescanIntervalMs_(rescanIntervalMs),
      messageSink_([](const std::string& message) { core::Log(core::LogCategory::User, message); }),
      self_(std::make_shared<HidrawController*>(this))
{}

// The order matters: the watch goes first so no monitor callback runs, self_ is reset so queued
// tasks find the weak pointer expired, and each reader is joined before devices_ destroys the
// devices.
HidrawController::~HidrawController()
{
    monitorWatch_.reset();
    if (rescanTimer_ >= 0) {
        close(rescanTimer_);
    }
    self_.reset();
    for (const auto& device : devices_) {
        device->StopReader();
    }
}

// Calling it again does nothing while a watch exists; a monitor descriptor is preferred, and only
// without one is a periodic timer used.
void HidrawController::StartMonitoring()
{
    if (monitorWatch_) {
        return;
    }
    const int fd = system_->MonitorFd();
    if (fd >= 0) {
        monitorWatch_ = loop_.WatchReadable(fd, [this] { HandleMonitorEvent(); });
        return;
    }
    rescanTimer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (rescanTimer_ < 0) {
        Tell("fenwarde: no device monitor and no timer to scan with: keyboards plugged in later are not seen");
        return;
    }
    // The interval in milliseconds is split into seconds and nanoseconds: 2500 ms gives 2 s and
    // 500000000 ns.
    const timespec interval{rescanIntervalMs_ / 1000, static_cast<long>(rescanIntervalMs_ % 1000) * 1000000};
    // Same first expiry and period, so the first scan comes one interval after the start.
    const itimerspec every{interval, interval};
    timerfd_settime(rescanTimer_, 0, &every, nullptr);
    monitorWatch_ = loop_.WatchReadable(rescanTimer_, [this] {
        std::uint64_t expirations = 0;
        // Reading the expiration count rearms the readiness of the timer descriptor; with a
        // non-blocking timer a failed read scans nothing.
        if (read(rescanTimer_, &expirations, sizeof expirations) > 0) {
            Enumerate();
        }
    });
}

void HidrawController::HandleMonitorEvent()
{
    if (system_->ReceiveMonitorEvents()) {
        Enumerate();
    }
}

// Listeners hear of the scan only when it changed the interfaces.
void HidrawController::Enumerate()
{
    if (Rescan() && events_ != nullptr) {
        events_->OnDeviceChange();
    }
}

// The scan comes first: when the node is gone it has already marked the interfaces unplugged, and
// the check below then finds nothing to do.
void HidrawController::ReadFailed(HidIdentity identity)
{
    bool changed = Rescan();
    const HidrawDevice* failed = Find(identity);
    if (failed != nullptr && failed->pluggedIn_ && failed->checkedOut_) {
        // The node is still there but cannot be read: its interfaces end here and come back anew, so that
        // their users attach again instead of holding an interface that answers nothing.
        Tell("fenwarde: reading " + failed->node_.devNode + " failed; the keyboard is attached again");
        ReleaseNode(failed->node_.sysPath);
        changed = true;
    }
    if (changed && events_ != nullptr) {
        events_->OnDeviceChange();
    }
}

// Does nothing for an unknown or already unplugged device; the change is told later from the loop
// and is skipped if the controller is gone by then.
void HidrawController::Release(HidDevice& device)
{
    const HidrawDevice* own = Find(device.Identity());
    if (own == nullptr || !own->pluggedIn_) {
        return;
    }
    ReleaseNode(own->node_.sysPath);
    const std::weak_ptr<HidrawController*> weak = self_;
    loop_.Post([weak] {
        const auto self = weak.lock();
        if (self && (*self)->events_ != nullptr) {
            (*self)->events_->OnDeviceChange();
        }
    });
}

// Interfaces are gathered first and removed after the walk, because Remove erases from devices_;
// checked-out ones stay until CheckIn removes them.
void HidrawController::ReleaseNode(const std::string& sysPath)
{
    // Every interface of the node ends here; checked-out ones stay until their users check them in.
    std::vector<HidrawDevice*> idle;
    for (const auto& device : devices_) {
        if (device->pluggedIn_ && device->node_.sysPath == sysPath) {
            device->pluggedIn_ = false;
            if (!device->checkedOut_) {
                idle.push_back(device.get());
            }
        }
    }
    for (HidrawDevice* device : idle) {
        Remove(device);
    }
    // A node still there comes back as new interfaces.
    Rescan();
}

// Three passes: interfaces whose node vanished become unplugged, ignored nodes no longer present
// are forgotten, and present nodes without a plugged interface and not ignored are added.
bool HidrawController::Rescan()
{
    const std::vector<HidrawNode> nodes = system_->Scan();
    const auto present = [&](const std::string& sysPath) {
        return std::any_of(nodes.begin(), nodes.end(), [&](const HidrawNode& node) { return node.sysPath == sysPath; });
    };
    bool changed = false;
    std::vector<HidrawDevice*> gone;
    for (const auto& device : devices_) {
        if (device->pluggedIn_ && !present(device->node_.sysPath)) {
            device->pluggedIn_ = false;
            changed = true;
            if (!device->checkedOut_) {
                gone.push_back(device.get());
            }
        }
    }
    for (HidrawDevice* device : gone) {
        Remove(device);
    }
    for (auto it = ignoredNodes_.begin(); it != ignoredNodes_.end();) {
        it = present(*it) ? std::next(it) : ignoredNodes_.erase(it);
    }
    for (const HidrawNode& node : nodes) {
        // Only plugged interfaces count, so a released node whose interfaces are still checked out
        // is added anew with new identities.
        const bool known = std::any_of(devices_.begin(), devices_.end(), [&](const auto& device) {
            return device->pluggedIn_ && device->node_.sysPath == node.sysPath;
        });
        if (!known && ignoredNodes_.count(node.sysPath) == 0 && AddNode(node)) {
            changed = true;
        }
    }
    return changed;
}

// A node whose descriptor fails to parse is ignored until it leaves; otherwise each collection
// becomes a device with the next identity, so two collections give identities n and n+1, both not
// sole.
bool HidrawController::AddNode(const HidrawNode& node)
{
    const auto info = ParseReportDescriptor(node.reportDescriptor);
    if (!info) {
        ignoredNodes_.insert(node.sysPath);
        return false;
    }
    const bool sole = info->collections.size() == 1;
    for (const HidCollectionInfo& collection : info->collections) {
        devices_.push_back(
            std::make_unique<HidrawDevice>(nextIdentity_++, node, collection, info->usesReportIds, sole));
    }
    return true;
}

// Interfaces that are unplugged, already checked out or refused by the callback are skipped, as is
// one whose handles fail to open; the first that opens is returned, nullptr when none does.
HidDevice* HidrawController::CheckOutByCallback(const CheckOutCallback& accept)
{
    // The callback may pump the loop and change the list; walk a copy of the identities.
    std::vector<HidIdentity> identities;
    for (const auto& device : devices_) {
        identities.push_back(device->identity_);
    }
    for (const HidIdentity identity : identities) {
        HidrawDevice* device = Find(identity);
        if (device == nullptr || !device->pluggedIn_ || device->checkedOut_ || !accept(*device)) {
            continue;
        }
        // Looked up again because the callback may have removed or checked out the device
        // meanwhile.
        device = Find(identity);
        if (device == nullptr || !device->pluggedIn_ || device->checkedOut_) {
            continue;
        }
        OpenError error = OpenError::None;
        auto io = system_->Open(device->node_, error);
        // Transfers and the reader each get their own handle; the second is opened only when the
        // first was.
        auto reader = io ? system_->Open(device->node_, error) : nullptr;
        if (!io || !reader) {
            // Other failures pass on silently to the next interface.
            if (error == OpenError::Permission) {
                ReportPermission(device->node_);
            }
            continue;
        }
        device->io_ = std::move(io);
        device->ioThread_ = std::make_unique<IoThread>(loop_);
        device->checkedOut_ = true;
        // The reader starts only after the device counts as checked out, so the reports it
        // delivers are not dropped.
        device->StartReader(std::move(reader), loop_, self_, readTimeoutMs_);
        return device;
    }
    return nullptr;
}

// Clears the caller's pointer in every case, null included; identities start at 1, so a null
// device finds nothing.
void HidrawController::CheckIn(HidDevice*& device)
{
    HidrawDevice* own = Find(device != nullptr ? device->Identity() : 0);
    device = nullptr;
    if (own == nullptr) {
        return;
    }
    // The reader is joined before the I/O thread and its handle go, and an interface unplugged
    // meanwhile is removed only now.
    own->StopReader();
    own->ioThread_.reset();
    own->io_.reset();
    own->checkedOut_ = false;
    if (!own->pluggedIn_) {
        Remove(own);
    }
}

// Reports that arrive after the device was unplugged or checked in are dropped.
void HidrawController::DeliverInput(HidIdentity identity, std::uint8_t reportId, core::Bytes data)
{
    HidrawDevice* device = Find(identity);
    if (device == nullptr || !device->pluggedIn_ || !device->checkedOut_ || events_ == nullptr) {
        return;
    }
    events_->OnDeviceData(*device, reportId, data);
}

void HidrawController::ReportPermission(const HidrawNode& node)
{
    // The insert tells whether this node was already reported, so the message and OnAccessDenied
    // come once per node.
    if (reportedNodes_.insert(node.sysPath).second) {
        const std::string message = PermissionMessage(node);
        Tell(message);
        if (events_ != nullptr) {
            events_->OnAccessDenied(message);
        }
    }
}

void HidrawController::Tell(const std::string& message) const
{
    if (messageSink_) {
        messageSink_(message);
    }
}

// A linear search by identity; nullptr when no interface has it.
HidrawDevice* HidrawController::Find(HidIdentity identity) const
{
    for (const auto& device : devices_) {
        if (device->identity_ == identity) {
            return device.get();
        }
    }
    return nullptr;
}

// Erasing destroys the device, whose destructor stops its reader.
void HidrawController::Remove(HidrawDevice* device)
{
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [device](const auto& candidate) { return candidate.get() == device; }),
                   devices_.end());
}

} // namespace platform
