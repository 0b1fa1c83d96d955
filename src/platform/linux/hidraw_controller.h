#pragma once

#include "platform/event_loop.h"
#include "platform/hid.h"
#include "platform/linux/hidraw_system.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {

class HidrawDevice;

// The HID controller of real keyboards: hidraw nodes found and followed through the system (libudev and
// hidapi), one HidDevice per top-level collection of a node. A checked-out device has a reader thread
// that hands each input report to the GUI thread through the event loop and waits until it was handled;
// check-in, unplugging and the controller's end stop it without waiting on the GUI thread. A read that
// fails on a node that is still there releases every interface of the node: their users see them leave
// and find them again, as new interfaces, when they look next.
class HidrawController final : public HidController
{
public:
    using MessageSink = std::function<void(const std::string& message)>;

    HidrawController(std::unique_ptr<HidrawSystem> system, EventLoop& loop, int readTimeoutMs = 50,
                     int rescanIntervalMs = 2000);
    ~HidrawController() override;
    HidrawController(const HidrawController&) = delete;
    HidrawController& operator=(const HidrawController&) = delete;

    // Where messages for the user go (the log's always-shown user messages unless set).
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    // Follows hot-plug through the system's monitor, watched by the event loop; without a monitor (no
    // udevd) it scans again every rescanIntervalMs, so a keyboard plugged in later is still found.
    void StartMonitoring();
    // What the monitor's watch runs: a scan when hidraw nodes came or went.
    void HandleMonitorEvent();
    std::size_t DeviceCount() const { return devices_.size(); }

    void SetEvents(HidEvents* events) override { events_ = events; }
    void Enumerate() override;
    [[nodiscard]] HidDevice* CheckOutByCallback(const CheckOutCallback& accept) override;
    void CheckIn(HidDevice*& device) override;
    void Release(HidDevice& device) override;

private:
    friend class HidrawDevice;

    // Scans and updates the interfaces; true when they changed.
    bool Rescan();
    // On the GUI thread: the reader of a device stopped on a failed read.
    void ReadFailed(HidIdentity identity);
    // Ends every interface of a node and offers the node anew when it is still there.
    void ReleaseNode(const std::string& sysPath);
    HidrawDevice* Find(HidIdentity identity) const;
    void Remove(HidrawDevice* device);
    // False when the node's descriptor cannot be read.
    bool AddNode(const HidrawNode& node);
    void ReportPermission(const HidrawNode& node);
    void Tell(const std::string& message) const;
    // On the GUI thread: one input report read by a device's reader.
    void DeliverInput(HidIdentity identity, std::uint8_t reportId, core::Bytes data);

    std::unique_ptr<HidrawSystem> system_;
    EventLoop& loop_;
    int readTimeoutMs_;
    int rescanIntervalMs_;
    HidEvents* events_ = nullptr;
    std::vector<std::unique_ptr<HidrawDevice>> devices_;
    HidIdentity nextIdentity_ = 1;
    // Nodes whose descriptor could not be read: not offered, not scanned again while they stay.
    std::set<std::string> ignoredNodes_;
    // Nodes whose permission problem was already told.
    std::set<std::string> reportedNodes_;
    MessageSink messageSink_;
    std::unique_ptr<FdWatch> monitorWatch_;
    // The timer that stands in for the monitor, -1 when there is none.
    int rescanTimer_ = -1;
    // Tasks posted to the loop hold this weakly: they do nothing once the controller is gone.
    std::shared_ptr<HidrawController*> self_;
};

} // namespace platform
