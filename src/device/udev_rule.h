#pragma once

#include "core/bytes.h"
#include "device/model_table.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace device {

// Where the package installs the probe the rule runs.
inline constexpr std::string_view kInstalledProbe = "/usr/bin/fenwarde-tool";

// The udev rule that lets the user at the seat open the vendor interface of the supported keyboards, and only that
// one: per model, the probe (probe "udev-probe" with the node's sysfs path) tells which hidraw node carries the
// vendor collection, and only that node is tagged "uaccess". The keyboard interfaces stay closed, so that no
// program of the user reads keystrokes from them.
std::string UdevRuleText(std::span<const ModelEntry> models = kModelTable, std::string_view probe = kInstalledProbe);

// The property the probe sets on the vendor node, as "NAME=VALUE" for udev's IMPORT{program}.
inline constexpr std::string_view kVendorProperty = "FENWARDE_VENDOR_INTERFACE";

// The report descriptor holds the keyboards' vendor collection (usage page and usage 0xFF19) as one of its
// top-level collections. A descriptor that does not parse holds none.
bool HasVendorCollection(core::Bytes descriptor);

enum class ProbeResult
{
    VendorInterface,
    OtherInterface,
    Unreadable, // no report descriptor at that path, or one longer than HID allows
};

// What the probe finds for a hidraw node, given its sysfs path (".../hidraw/hidrawN", whose "device" is the HID
// device with its report descriptor).
ProbeResult ProbeHidrawNode(const std::filesystem::path& sysPath);

} // namespace device
