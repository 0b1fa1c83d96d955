#pragma once

#include "core/bytes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The three kinds of HID report, numbered as the value-caps query numbers them.
enum class HidReportType
{
    Input = 0,
    Output = 1,
    Feature = 2,
};

// What the system tells about one top-level collection of a HID interface: its usage and, per report
// type, the length of its longest report in bytes plus one byte for the report id (also when the
// interface numbers no reports). Zero length: no report of that type.
struct HidCaps
{
    std::uint16_t usage = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t outputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
};

// One value item (a data field wider than one bit, not an array) of a report.
struct HidValueCaps
{
    std::uint8_t reportId = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t usageMin = 0;
    std::uint16_t usageMax = 0;
    bool isRange = false;
    std::uint16_t bitSize = 0;
    std::uint16_t reportCount = 0;
    std::int32_t logicalMin = 0;
    std::int32_t logicalMax = 0;
};

// A number that names one attached interface for as long as the program runs. A keyboard that leaves and
// comes back (also after a firmware update) gets a new one, never a number used before.
using HidIdentity = std::uint64_t;

// One HID interface (one top-level collection) of an attached device. The controller owns it; a device
// that was checked out stays valid, reporting IsPluggedIn() false after its removal, until CheckIn.
// Reports are whole reports: byte 0 is the report id (0 when the interface numbers no reports).
class HidDevice
{
public:
    virtual ~HidDevice() = default;

    virtual HidIdentity Identity() const = 0;
    virtual bool IsPluggedIn() const = 0;
    virtual bool IsCheckedOut() const = 0;

    virtual std::uint16_t VendorId() const = 0;
    virtual std::uint16_t ProductId() const = 0;
    // The device release number (bcdDevice); the keyboards carry their firmware version in it.
    virtual std::uint16_t VersionNumber() const = 0;
    // UTF-8; empty when the device names no product.
    virtual std::string GetProductName() const = 0;
    // Where the device is plugged in, the same each time it comes back at that place (a USB port path such
    // as "usb:1-2.3"); empty when the system does not tell.
    virtual std::string Location() const = 0;

    virtual HidCaps GetCaps() const = 0;
    // Empty optional when the value capabilities cannot be told (the system's status was not success).
    virtual std::optional<std::vector<HidValueCaps>> GetValueCaps(HidReportType type) const = 0;

    // Writes an output report; the number of bytes written, -1 on failure. Only a checked-out device writes.
    [[nodiscard]] virtual int WriteFile(core::Bytes report) = 0;
    // Reads the feature report whose id is in report[0]; the answer replaces the buffer. True only when
    // the device answered with the whole buffer length.
    [[nodiscard]] virtual bool GetFeature(core::MutableBytes report) = 0;
    [[nodiscard]] virtual bool SetFeature(core::Bytes report) = 0;
};

// Receives the controller's events, always on the GUI thread.
class HidEvents
{
public:
    virtual ~HidEvents() = default;
    // Something was plugged in or removed (or a scan found a change).
    virtual void OnDeviceChange() = 0;
    // An input report of a checked-out device: its report id and the bytes after it. The reader that
    // delivered it waits until this returns.
    virtual void OnDeviceData(HidDevice& device, std::uint8_t reportId, core::Bytes data) = 0;
    // A keyboard of the model table is plugged in but its node may not be opened: why, and what fixes it.
    // Told once per node and run.
    virtual void OnAccessDenied(const std::string& reasonAndFix) = 0;
};

// Enumerates HID interfaces and lends them out: an interface is checked out to at most one user at a
// time and reads its input reports only while checked out.
class HidController
{
public:
    using CheckOutCallback = std::function<bool(HidDevice&)>;

    virtual ~HidController() = default;

    // Null to stop the events.
    virtual void SetEvents(HidEvents* events) = 0;
    // Scans again; raises OnDeviceChange when the set of interfaces changed.
    virtual void Enumerate() = 0;
    // Offers every plugged-in interface that is not checked out to accept, in attach order, and checks
    // out the first one it accepts. Null when none was accepted (or could not be opened).
    [[nodiscard]] virtual HidDevice* CheckOutByCallback(const CheckOutCallback& accept) = 0;
    // Returns a checked-out interface; the pointer is cleared. A removed interface is forgotten then.
    virtual void CheckIn(HidDevice*& device) = 0;
    // Lets go of a checked-out interface whose device is still plugged in but stopped answering: from now
    // on it reports IsPluggedIn() false, as if it had left, and a device change follows on a later turn,
    // after which the device is offered again as a new interface. Its user checks the old one in as usual.
    virtual void Release(HidDevice& device) = 0;
};

} // namespace platform
