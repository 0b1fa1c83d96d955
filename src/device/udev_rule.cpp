/*
 * Builds the udev rule text and implements the probe that the rule calls. For each model, the rule
 * imports the probe's output for matching hidraw nodes, then tags "uaccess" only on nodes where
 * the probe set the vendor property. The probe reads the node's report descriptor from sysfs and
 * looks for the vendor usage among its top-level collections.
 */
#include "device/udev_rule.h"

#include "core/file_io.h"
#include "core/text.h"
#include "device/protocol.h"
#include "platform/hid_descriptor.h"

namespace device {
namespace {

// The kernel takes report descriptors of at most this many bytes.
constexpr std::uint64_t kMaxDescriptorSize = 4096;

} // namespace

std::string UdevRuleText(std::span<const ModelEntry> models, std::string_view probe)
{
    std::string text = "# Generated from fenwarde's model table: the logged-in user may open each keyboard's vendor\n"
                       "# interface, which the probe finds by its report descriptor; the keyboard's other interfaces\n"
                       "# (its keystrokes) stay closed to the user's programs.\n";
    for (const ModelEntry& model : models) {
        // sysfs writes the ids as four lower-case hexadecimal digits.
        const std::string match = core::FormatText(
            "KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\"",
            model.vendorId, model.productId);
        text += "# " + std::string(model.productName) + "\n";
        // udev expands %S%p to the sysfs mount point followed by the device path, which is the
        // sysPath that ProbeHidrawNode takes.
        text += match + ", IMPORT{program}=\"" + std::string(probe) + " udev-probe %S%p\"\n";
        // This line comes after the import line above, so the property the probe printed is
        // already set when this match is tested.
        text += match + ", ENV{" + std::string(kVendorProperty) + "}==\"1\", TAG+=\"uaccess\"\n";
    }
    return text;
}

bool HasVendorCollection(core::Bytes descriptor)
{
    const std::optional<platform::HidDescriptorInfo> info = platform::ParseReportDescriptor(descriptor);
    if (!info) {
        return false;
    }
    for (const platform::HidCollectionInfo& collection : info->collections) {
        // Both the usage page and the usage must match; a collection on the vendor page with
        // another usage does not count.
        if (collection.caps.usagePage == protocol::kUsagePage && collection.caps.usage == protocol::kUsage) {
            return true;
        }
    }
    return false;
}

ProbeResult ProbeHidrawNode(const std::filesystem::path& sysPath)
{
    // Reading is capped at the kernel's limit. A longer or missing descriptor gives a status other
    // than Read and so counts as Unreadable.
    const core::FileRead read = core::ReadFile(sysPath / "device" / "report_descriptor", kMaxDescriptorSize);
    if (read.status != core::FileStatus::Read) {
        return ProbeResult::Unreadable;
    }
    return HasVendorCollection(read.bytes) ? ProbeResult::VendorInterface : ProbeResult::OtherInterface;
}

} // namespace device
