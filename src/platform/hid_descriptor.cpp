/*
 * Turns a HID report descriptor into per-collection caps, value items and report ids by walking
 * its short items once. Parser keeps the global state with a push/pop stack, the local usages that
 * reset after every main item, and one CollectionBuilder per top-level collection. Data items add
 * their bit counts to the current builder under their report type and report id. After the walk,
 * Run checks that collections are balanced and turns the longest bit count of each type into a
 * byte length with one id byte added. Any refused item makes the whole parse return an empty
 * optional.
 */
#include "platform/hid_descriptor.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace platform {

namespace {

// Item types and tags of the HID 1.11 short items.
enum class ItemType : std::uint8_t
{
    Main = 0,
    Global = 1,
    Local = 2,
    Reserved = 3,
};

namespace main_tag {
constexpr std::uint8_t Input = 0x8;
constexpr std::uint8_t Output = 0x9;
constexpr std::uint8_t Collection = 0xA;
constexpr std::uint8_t Feature = 0xB;
constexpr std::uint8_t EndCollection = 0xC;
} // namespace main_tag

namespace global_tag {
constexpr std::uint8_t UsagePage = 0x0;
constexpr std::uint8_t LogicalMinimum = 0x1;
constexpr std::uint8_t LogicalMaximum = 0x2;
constexpr std::uint8_t ReportSize = 0x7;
constexpr std::uint8_t ReportId = 0x8;
constexpr std::uint8_t ReportCount = 0x9;
constexpr std::uint8_t Push = 0xA;
constexpr std::uint8_t Pop = 0xB;
} // namespace global_tag

namespace local_tag {
constexpr std::uint8_t Usage = 0x0;
constexpr std::uint8_t UsageMinimum = 0x1;
constexpr std::uint8_t UsageMaximum = 0x2;
} // namespace local_tag

// A prefix of 0xFE opens a long item, which Run refuses outright.
constexpr std::uint8_t kLongItemPrefix = 0xFE;
// Bits of a main data item's flags: bit 0 set marks a constant field, bit 1 set a variable (not
// array) field.
constexpr std::uint8_t kConstantFlag = 0x01;
constexpr std::uint8_t kVariableFlag = 0x02;
// Bounds on collection nesting, usages per main item, bits per field and fields per item; passing
// one refuses the descriptor.
constexpr std::size_t kMaxCollectionDepth = 32;
constexpr std::size_t kMaxLocalUsages = 4096;
constexpr std::uint32_t kMaxReportSize = 256;
constexpr std::uint32_t kMaxReportCount = 65535;
// The longest report (id byte included) whose length a 16-bit field can hold.
constexpr std::uint64_t kMaxReportBits = 65534ull * 8;

// The global items in force; a Push copies it onto the stack and a Pop restores it whole.
struct GlobalState
{
    std::uint16_t usagePage = 0;
    std::int32_t logicalMin = 0;
    std::int32_t logicalMax = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

// Local items collected since the last main item; Main clears them after every main item.
struct LocalState
{
    std::vector<std::uint16_t> usages;
    std::optional<std::uint16_t> usageMin;
    std::optional<std::uint16_t> usageMax;
};

// Accumulates one top-level collection while its items are read; the map's ordering by (type, id)
// later yields each type's ids in ascending order.
struct CollectionBuilder
{
    HidCollectionInfo info;
    // Bits per (report type, report id).
    std::map<std::pair<int, std::uint8_t>, std::uint64_t> reportBits;
};

// Little-endian: the bytes {0x34, 0x12} give 0x1234; an empty item gives 0.
std::uint32_t Unsigned(core::Bytes data)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    }
    return value;
}

// Sign-extends by item size: {0xFF} gives -1 but {0xFF, 0x00} gives 255; size 0 gives 0, and size
// 3 never reaches here because Run maps size code 3 to four bytes.
std::int32_t Signed(core::Bytes data)
{
    const std::uint32_t value = Unsigned(data);
    switch (data.size()) {
    case 1:
        return static_cast<std::int8_t>(value);
    case 2:
        return static_cast<std::int16_t>(value);
    case 4:
        return static_cast<std::int32_t>(value);
    default:
        return 0;
    }
}

// The page of an extended usage (four bytes) and the usage; a short usage names no page of its own.
std::pair<std::optional<std::uint16_t>, std::uint16_t> SplitUsage(std::uint32_t usage, std::size_t itemSize)
{
    // A four-byte usage such as 0x00090001 splits into page 0x0009 and usage 0x0001.
    if (itemSize == 4) {
        return {static_cast<std::uint16_t>(usage >> 16), static_cast<std::uint16_t>(usage)};
    }
    return {std::nullopt, static_cast<std::uint16_t>(usage)};
}

class Parser
{
public:
    std::optional<HidDescriptorInfo> Run(core::Bytes descriptor);

private:
    bool Main(std::uint8_t tag, std::uint32_t value);
    bool Global(std::uint8_t tag, core::Bytes data);
    bool Local(std::uint8_t tag, core::Bytes data);
    bool DataItem(HidReportType type, std::uint8_t flags);
    // A short usage takes the page in force at its main item, also one given after the usage.
    std::uint16_t PageOf(const std::optional<std::uint16_t>& own) const { return own.value_or(global_.usagePage); }

    GlobalState global_;
    std::vector<GlobalState> globalStack_;
    LocalState local_;
    // The pages extended usages named, one per usage (none for a short usage).
    std::vector<std::optional<std::uint16_t>> usagePages_;
    // The page an extended Usage Minimum named; a usage range takes its page from the minimum item
    // only.
    std::optional<std::uint16_t> usageMinPage_;
    // Current collection nesting; 0 means outside every collection, and only a collection opened
    // at 0 starts a new builder.
    std::size_t depth_ = 0;
    std::vector<CollectionBuilder> collections_;
    bool usesReportIds_ = false;
};

std::optional<HidDescriptorInfo> Parser::Run(core::Bytes descriptor)
{
    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const std::uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            return std::nullopt;
        }
        // The low two bits give the data size, code 3 meaning four bytes: prefix 0x75 has size
        // code 1, type (0x75 >> 2) & 3 = 1 (global) and tag 7 (Report Size).
        const std::size_t sizeCode = prefix & 0x03;
        const std::size_t size = sizeCode == 3 ? 4 : sizeCode;
        // Refuses an item whose data would run past the end of the descriptor.
        if (!core::FitsIn(descriptor.size(), pos + 1, size)) {
            return std::nullopt;
        }
        const core::Bytes data = descriptor.subspan(pos + 1, size);
        const auto type = static_cast<ItemType>((prefix >> 2) & 0x03);
        const std::uint8_t tag = static_cast<std::uint8_t>(prefix >> 4);
        pos += 1 + size;

        bool ok = true;
        switch (type) {
        case ItemType::Main:
            ok = Main(tag, Unsigned(data));
            break;
        case ItemType::Global:
            ok = Global(tag, data);
            break;
        case ItemType::Local:
            ok = Local(tag, data);
            break;
        case ItemType::Reserved:
            break;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    if (depth_ != 0 || collections_.empty()) {
        return std::nullopt;
    }

    HidDescriptorInfo result;
    result.usesReportIds = usesReportIds_;
    for (CollectionBuilder& builder : collections_) {
        std::array<std::uint64_t, 3> longest{};
        for (const auto& [key, bits] : builder.reportBits) {
            const auto type = static_cast<std::size_t>(key.first);
            longest[type] = std::max(longest[type], bits);
            builder.info.reportIds[type].push_back(key.second);
        }
        // The length of the longest report in whole bytes, plus the id byte (also without ids).
        const auto bytes = [&](HidReportType type) -> std::uint16_t {
            const std::uint64_t bits = longest[static_cast<std::size_t>(type)];
            // For example 20 bits of input give (20 + 7) / 8 + 1 = 4 bytes; the limit in DataItem
            // keeps bits at most 65534 * 8 - 8, so the result is at most 65534 and fits 16 bits.
            return bits == 0 ? 0 : static_cast<std::uint16_t>((bits + 7) / 8 + 1);
        };
        builder.info.caps.inputReportByteLength = bytes(HidReportType::Input);
        builder.info.caps.outputReportByteLength = bytes(HidReportType::Output);
        builder.info.caps.featureReportByteLength = bytes(HidReportType::Feature);
        result.collections.push_back(std::move(builder.info));
    }
    return result;
}

bool Parser::Main(std::uint8_t tag, std::uint32_t value)
{
    bool ok = true;
    switch (tag) {
    case main_tag::Input:
        // Only the low byte of the item data serves as flags, which holds the constant and
        // variable bits.
        ok = DataItem(HidReportType::Input, static_cast<std::uint8_t>(value));
        break;
    case main_tag::Output:
        ok = DataItem(HidReportType::Output, static_cast<std::uint8_t>(value));
        break;
    case main_tag::Feature:
        ok = DataItem(HidReportType::Feature, static_cast<std::uint8_t>(value));
        break;
    case main_tag::Collection:
        if (depth_ >= kMaxCollectionDepth) {
            return false;
        }
        // Nested collections only deepen the count; the outermost one takes the first Usage given
        // before it, with that usage's page, as the collection's usage.
        if (depth_ == 0) {
            CollectionBuilder builder;
            if (!local_.usages.empty()) {
                builder.info.caps.usagePage = PageOf(usagePages_.front());
                builder.info.caps.usage = local_.usages.front();
            }
            collections_.push_back(std::move(builder));
        }
        ++depth_;
        break;
    case main_tag::EndCollection:
        if (depth_ == 0) {
            return false;
        }
        --depth_;
        break;
    default:
        break;
    }
    // Local items apply to one main item only, so every main item, collection or not, clears them
    // together with their pages.
    local_ = LocalState{};
    usagePages_.clear();
    usageMinPage_.reset();
    return ok;
}

bool Parser::DataItem(HidReportType type, std::uint8_t flags)
{
    // Fields outside every collection belong to no interface a program sees.
    if (depth_ == 0 || collections_.empty()) {
        return true;
    }
    // Counted for every data item, padding and arrays included, since they all take room in the
    // report.
    const std::uint64_t bits = static_cast<std::uint64_t>(global_.reportSize) * global_.reportCount;
    CollectionBuilder& builder = collections_.back();
    std::uint64_t& total = builder.reportBits[{static_cast<int>(type), global_.reportId}];
    total += bits;
    // The 8 bits reserve the id byte, so a report whose length with that byte would pass 65534
    // bytes is refused; the check runs on the running total for that type and id.
    if (total + 8 > kMaxReportBits) {
        return false;
    }
    const bool constant = (flags & kConstantFlag) != 0;
    const bool variable = (flags & kVariableFlag) != 0;
    // Arrays and one-bit fields are buttons; constant fields are padding.
    if (constant || !variable || global_.reportSize <= 1 || global_.reportCount == 0) {
        return true;
    }
    HidValueCaps caps;
    caps.reportId = global_.reportId;
    caps.usagePage = global_.usagePage;
    caps.bitSize = static_cast<std::uint16_t>(global_.reportSize);
    caps.reportCount = static_cast<std::uint16_t>(global_.reportCount);
    caps.logicalMin = global_.logicalMin;
    caps.logicalMax = global_.logicalMax;
    // A Usage Minimum and Maximum pair wins over single usages; otherwise the first and last Usage
    // bound the item, which is a range only with two or more usages.
    if (local_.usageMin && local_.usageMax) {
        caps.isRange = true;
        caps.usagePage = PageOf(usageMinPage_);
        caps.usageMin = *local_.usageMin;
        caps.usageMax = *local_.usageMax;
    } else if (!local_.usages.empty()) {
        caps.usagePage = PageOf(usagePages_.front());
        caps.usageMin = local_.usages.front();
        caps.usageMax = local_.usages.back();
        caps.isRange = local_.usages.size() > 1;
    }
    builder.info.valueCaps[static_cast<std::size_t>(type)].push_back(caps);
    return true;
}

bool Parser::Global(std::uint8_t tag, core::Bytes data)
{
    switch (tag) {
    case global_tag::UsagePage:
        global_.usagePage = static_cast<std::uint16_t>(Unsigned(data));
        break;
    case global_tag::LogicalMinimum:
        global_.logicalMin = Signed(data);
        break;
    case global_tag::LogicalMaximum:
        global_.logicalMax = Signed(data);
        break;
    case global_tag::ReportSize:
        global_.reportSize = Unsigned(data);
        if (global_.reportSize > kMaxReportSize) {
            return false;
        }
        break;
    case global_tag::ReportCount:
        global_.reportCount = Unsigned(data);
        if (global_.reportCount > kMaxReportCount) {
            return false;
        }
        break;
    // Any accepted id marks the whole descriptor as numbering its reports; fields given before the
    // first id still count under id 0.
    case global_tag::ReportId: {
        const std::uint32_t id = Unsigned(data);
        if (id == 0 || id > 0xFF) {
            return false;
        }
        global_.reportId = static_cast<std::uint8_t>(id);
        usesReportIds_ = true;
        break;
    }
    case global_tag::Push:
        // kMaxGlobalStack (8) bounds how deep Push items may nest.
        if (globalStack_.size() >= kMaxGlobalStack) {
            return false;
        }
        globalStack_.push_back(global_);
        break;
    case global_tag::Pop:
        if (globalStack_.empty()) {
            return false;
        }
        global_ = globalStack_.back();
        globalStack_.pop_back();
        break;
    default:
        break;
    }
    return true;
}

bool Parser::Local(std::uint8_t tag, core::Bytes data)
{
    const std::uint32_t value = Unsigned(data);
    // Usage, minimum and maximum are split alike, but only Usage and Usage Minimum keep the page.
    const auto [page, usage] = SplitUsage(value, data.size());
    switch (tag) {
    case local_tag::Usage:
        if (local_.usages.size() >= kMaxLocalUsages) {
            return false;
        }
        local_.usages.push_back(usage);
        usagePages_.push_back(page);
        break;
    case local_tag::UsageMinimum:
        local_.usageMin = usage;
        usageMinPage_ = page;
        break;
    case local_tag::UsageMaximum:
        local_.usageMax = usage;
        break;
    default:
        break;
    }
    return true;
}

} // namespace

std::optional<HidDescriptorInfo> ParseReportDescriptor(core::Bytes descriptor)
{
    Parser parser;
    return parser.Run(descriptor);
}

} // namespace platform
