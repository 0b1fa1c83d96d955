// HID report descriptors: every interface of every device the scan finds.
#include "platform/hid_descriptor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

// Feeds the whole input to the parser as one descriptor; a refused descriptor ends the run
// quietly, while an accepted one must pass the checks below or the run aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<platform::HidDescriptorInfo> info = platform::ParseReportDescriptor(core::Bytes(data, size));
    if (!info) {
        return 0;
    }
    // An accepted descriptor that has no collection at all counts as a failure.
    if (info->collections.empty()) {
        std::abort();
    }
    for (const platform::HidCollectionInfo& collection : info->collections) {
        for (const std::vector<std::uint8_t>& ids : collection.reportIds) {
            // Each id once, ascending.
            if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) != ids.end()) {
                std::abort();
            }
        }
    }
    return 0;
}
