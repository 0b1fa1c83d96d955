#pragma once

#include "core/bytes.h"
#include "platform/hid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// One top-level collection of a report descriptor, as the system describes it to a program: its caps
// (usage, report byte lengths) and its value items per report type.
struct HidCollectionInfo
{
    HidCaps caps;
    // Indexed by HidReportType.
    std::array<std::vector<HidValueCaps>, 3> valueCaps;
    // Every report id that occurs in the collection, per report type, ascending.
    std::array<std::vector<std::uint8_t>, 3> reportIds;

    const std::vector<HidValueCaps>& ValueCaps(HidReportType type) const
    {
        return valueCaps[static_cast<std::size_t>(type)];
    }
    const std::vector<std::uint8_t>& ReportIds(HidReportType type) const
    {
        return reportIds[static_cast<std::size_t>(type)];
    }
};

struct HidDescriptorInfo
{
    std::vector<HidCollectionInfo> collections;
    // True when the descriptor numbers its reports (every report then starts with its id).
    bool usesReportIds = false;
};

// Parses a HID report descriptor. Refused (empty optional): truncated items, long items, a push deeper
// than kMaxGlobalStack or a pop without push, unbalanced collections, report id 0 or above 255, a report
// longer than 65534 bytes, and a descriptor without any collection.
std::optional<HidDescriptorInfo> ParseReportDescriptor(core::Bytes descriptor);

inline constexpr std::size_t kMaxGlobalStack = 8;

} // namespace platform
