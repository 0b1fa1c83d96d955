#pragma once

#include "core/bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One /dev/hidraw node as the system describes it.
struct HidrawNode
{
    std::string devNode; // /dev/hidrawN
    std::string sysPath; // unique for one plugging-in of one interface
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0; // bcdDevice of the USB device, 0 when not on USB
    std::string productName;
    std::string location; // "usb:" and the USB device's port path, empty when not on USB
    std::vector<std::uint8_t> reportDescriptor;
};

// What Read returns when a signal or a spurious wake-up cut its wait short: nothing is wrong, read again.
inline constexpr int kReadInterrupted = -2;

// An open hidraw node. Reports carry their id in byte 0 when the interface numbers its reports.
// Every call returns the number of bytes moved, or -1 on failure; Read returns 0 when nothing came.
class HidrawHandle
{
public:
    virtual ~HidrawHandle() = default;
    virtual int Write(core::Bytes report) = 0;
    virtual int GetFeature(core::MutableBytes report) = 0;
    virtual int SendFeature(core::Bytes report) = 0;
    // Waits at most timeoutMs for an input report; called from the reader thread only. kReadInterrupted
    // when the wait was cut short (EINTR, EAGAIN).
    virtual int Read(core::MutableBytes report, int timeoutMs) = 0;
};

enum class OpenError
{
    None,
    Permission, // the node exists but this user may not open it
    Other,
};

// The operating system as the hidraw controller uses it; the real one is libudev and hidapi, tests hand
// in their own.
class HidrawSystem
{
public:
    virtual ~HidrawSystem() = default;
    virtual std::vector<HidrawNode> Scan() = 0;
    virtual std::unique_ptr<HidrawHandle> Open(const HidrawNode& node, OpenError& error) = 0;
    // A descriptor that becomes readable when hidraw nodes come or go; -1 when there is none.
    virtual int MonitorFd() = 0;
    // Reads what the monitor has; true when a hidraw node came or went.
    virtual bool ReceiveMonitorEvents() = 0;
};

// The uevent HID_ID of a HID device: "BBBB:VVVVVVVV:PPPPPPPP" in hexadecimal (bus, vendor, product).
struct HidId
{
    std::uint16_t bus = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};
std::optional<HidId> ParseHidId(std::string_view text);
// A sysfs hexadecimal attribute such as bcdDevice ("0154\n"): at most four digits.
std::optional<std::uint16_t> ParseHex16(std::string_view text);

// The message shown once per node when the user may not open a keyboard's hidraw node.
std::string PermissionMessage(const HidrawNode& node);

} // namespace platform
