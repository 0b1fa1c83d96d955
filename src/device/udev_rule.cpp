#include "device/udev_rule.h"

#include "core/text.h"

namespace device {

std::string UdevRuleText(std::span<const ModelEntry> models)
{
    std::string text = "# Generated from fenwarde's model table: the logged-in user may open the keyboards.\n";
    for (const ModelEntry& model : models) {
        // sysfs writes the ids as four lower-case hexadecimal digits.
        text += core::FormatText("# %.*s\nKERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", "
                                 "ATTRS{idProduct}==\"%04x\", TAG+=\"uaccess\"\n",
                                 static_cast<int>(model.productName.size()), model.productName.data(), model.vendorId,
                                 model.productId);
    }
    return text;
}

} // namespace device
