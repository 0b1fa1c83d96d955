/*
 * Builds the HID report descriptors of a software keyboard. The vendor collection is generated
 * from the model's protocol and geometry. Two fixed descriptors cover the boot-keyboard and
 * consumer-control interfaces. FeatureReports is the single table of feature ids and payload
 * lengths. KeyboardReportDescriptor declares every entry of it, and software_keyboard.cpp checks
 * feature transfer lengths against the same table, so the declared and accepted lengths come from
 * one source.
 */
#include "emulator/report_descriptor.h"

#include <initializer_list>

namespace emulator {

namespace proto = device::protocol;

namespace {

// Short items of the HID descriptor language.
constexpr std::uint8_t kUsagePage16 = 0x06;
constexpr std::uint8_t kUsage8 = 0x09;
constexpr std::uint8_t kUsage16 = 0x0A;
constexpr std::uint8_t kCollection = 0xA1;
constexpr std::uint8_t kApplication = 0x01;
constexpr std::uint8_t kEndCollection = 0xC0;
constexpr std::uint8_t kLogicalMinimum8 = 0x15;
constexpr std::uint8_t kLogicalMaximum16 = 0x26;
constexpr std::uint8_t kReportSize8 = 0x75;
constexpr std::uint8_t kReportId = 0x85;
constexpr std::uint8_t kReportCount16 = 0x96;
constexpr std::uint8_t kInput = 0x81;
constexpr std::uint8_t kOutput = 0x91;
constexpr std::uint8_t kFeature = 0xB1;
constexpr std::uint8_t kDataVariableAbsolute = 0x02;

// Appends item bytes in the order they are given. Take moves the bytes out, and each caller takes
// once, at the end.
class DescriptorWriter
{
public:
    void Item(std::initializer_list<std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes); }
    // Each report is nine bytes: the report id, the count as two little-endian bytes, a one-byte
    // usage, then the main item marked data, variable, absolute. Only the low 16 bits of the count
    // are written; a count of 300 becomes 0x2C, 0x01.
    void Report(std::uint8_t mainItem, std::uint8_t id, std::size_t count, std::uint8_t usage)
    {
        Item({kReportId, id, kReportCount16, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
              kUsage8, usage, mainItem, kDataVariableAbsolute});
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace

std::vector<FeatureReportSize> FeatureReports(const proto::ModelProtocol& protocol, const KeyboardGeometry& geometry)
{
    using proto::Feature;
    using proto::Id;
    // Lengths here exclude the id byte. The firmware entry subtracts one, just as the output
    // report below uses kReportLength - 1. The second map's length follows the geometry: 1 x 8
    // gives 8 bytes.
    return {
        {Id(Feature::Firmware), proto::kFirmwareReportLength - 1},
        {Id(Feature::BootEntry), proto::kBootEntryPayload},
        {Id(Feature::Description), proto::kDescriptionLength},
        {Id(Feature::KeyMap), proto::kKeyMapLength},
        {Id(Feature::SecondMap), geometry.secondRows * geometry.secondColumns},
        {Id(Feature::LedSnapshot), protocol.SnapshotLength(geometry.rows, geometry.columns)},
        {Id(Feature::MemoryStatus), proto::kMemoryStatusLength},
        {Id(Feature::MacroRecording), proto::kMacroRecordingLength},
        {Id(Feature::LiveColourMap), protocol.LiveColourMapLength()},
        {Id(Feature::LiveState), proto::kStateSize},
        {Id(Feature::LivePalette), proto::kPaletteSize},
        {Id(Feature::MemoryReadRequest), proto::kMemoryRequestLength},
        {Id(Feature::Memory), proto::kMemoryTransferLength},
    };
}

std::vector<std::uint8_t> KeyboardReportDescriptor(const proto::ModelProtocol& protocol,
                                                   const KeyboardGeometry& geometry)
{
    DescriptorWriter writer;
    // These split a 16-bit value into the little-endian byte pair that a two-byte short item
    // carries.
    const auto low = [](std::uint16_t value) { return static_cast<std::uint8_t>(value); };
    const auto high = [](std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); };
    writer.Item({kUsagePage16, low(proto::kUsagePage), high(proto::kUsagePage)});
    writer.Item({kUsage16, low(proto::kUsage), high(proto::kUsage)});
    writer.Item({kCollection, kApplication});
    // These global items hold for every report after them: each field is one byte from 0 to 255.
    // The maximum is written as the 16-bit 0x00FF, because a one-byte 0xFF item would be read as
    // the signed value -1.
    writer.Item({kLogicalMinimum8, 0x00, kLogicalMaximum16, 0xFF, 0x00, kReportSize8, 0x08});
    // The usages 1, 2 and 3 tell the input report, the output report and the feature reports
    // apart. The input and output reports share the command report id.
    writer.Report(kInput, proto::kCommandReportId, proto::kInputDataLength, 0x01);
    writer.Report(kOutput, proto::kCommandReportId, proto::kReportLength - 1, 0x02);
    // Features are declared in the table's order, ascending by id.
    for (const FeatureReportSize& feature : FeatureReports(protocol, geometry)) {
        writer.Report(kFeature, feature.id, feature.length, 0x03);
    }
    writer.Item({kEndCollection});
    return writer.Take();
}

std::vector<std::uint8_t> BootKeyboardReportDescriptor()
{
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,                   // generic desktop, keyboard, application
            0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, // key codes: the modifiers
            0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,             //   8 one-bit values
            0x95, 0x01, 0x75, 0x08, 0x81, 0x01,                   // the reserved byte
            0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x95, 0x05, 0x75, // LEDs 1..5
            0x01, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, //   and 3 bits of padding
            0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, // six key codes 0..101
            0x65, 0x95, 0x06, 0x75, 0x08, 0x81, 0x00, 0xC0};
}

std::vector<std::uint8_t> ConsumerControlReportDescriptor()
{
    return {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, // consumer page, consumer control, report 1
            0x15, 0x00, 0x26, 0xFF, 0x03, 0x19, 0x00, 0x2A, // usages 0..0x3FF
            0xFF, 0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, // one 16-bit array field
            0xC0};
}

} // namespace emulator
