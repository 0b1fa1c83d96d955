/*
 * Drives the software keyboard emulator through its HID reports for both models, as a host program
 * would. Bench wraps a SoftwareKeyboard, gathers its input reports in a vector and builds output,
 * get-feature and set-feature reports in the protocol's byte layout. The tests cover the report
 * descriptor, factory memory and its checksums, and the key map. They also cover command
 * acknowledgements, live lighting and the LED snapshot, chunked memory transfers with bounds
 * checks, and busy status. The rest covers fault injection, the report log, length checks and
 * latency. Order matters in most tests: a command or set-feature changes keyboard state that a
 * later get-feature or input report must show.
 */
#include "core/bytes.h"
#include "core/checksum.h"
#include "device/model_table.h"
#include "device/protocol.h"
#include "emulator/boot_loader.h"
#include "emulator/report_descriptor.h"
#include "emulator/software_keyboard.h"
#include "platform/hid_descriptor.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

namespace proto = device::protocol;
using device::ModelKind;
using emulator::SoftwareKeyboard;
using Bytes = std::vector<std::uint8_t>;

// A keyboard on a bench: its input reports are collected instead of going anywhere.
class Bench
{
public:
    // The sink lambda captures this, so reports land in input only while this Bench stays at its
    // address.
    explicit Bench(ModelKind kind) : keyboard(kind)
    {
        keyboard.SetInputSink([this](Bytes report) { input.push_back(std::move(report)); });
    }

    // Lays out a command report: id at byte 0, command at byte 1, data length at byte 4, data from
    // byte 5, bytes 2 and 3 zero. The data must fit after byte 5. The full report is returned so
    // tests can match it against the log.
    Bytes Command(std::uint8_t command, Bytes data = {})
    {
        Bytes report(proto::kReportLength, 0);
        report[0] = proto::kCommandReportId;
        report[1] = command;
        report[4] = static_cast<std::uint8_t>(data.size());
        std::copy(data.begin(), data.end(), report.begin() + 5);
        EXPECT_EQ(keyboard.WriteOutput(report), static_cast<int>(proto::kReportLength));
        return report;
    }
    // The buffer is one byte longer than the payload for the report id. Any answer shorter or
    // longer than the whole buffer counts as none. On success the id byte is stripped.
    std::optional<Bytes> Get(proto::Feature feature, std::size_t length)
    {
        Bytes report(length + 1, 0);
        report[0] = proto::Id(feature);
        const auto answered = keyboard.GetFeature(report);
        if (!answered || *answered != report.size()) {
            return std::nullopt;
        }
        return Bytes(report.begin() + 1, report.end());
    }
    bool Set(proto::Feature feature, const Bytes& data)
    {
        Bytes report = {proto::Id(feature)};
        report.insert(report.end(), data.begin(), data.end());
        return keyboard.SetFeature(report);
    }
    // The request carries the address at offset 0 and the length at offset 2 as 16-bit values
    // written by core::WriteU16.
    bool RequestRead(std::uint16_t address, std::uint16_t length)
    {
        Bytes request(proto::kMemoryRequestLength);
        core::WriteU16(request, 0, address);
        core::WriteU16(request, 2, length);
        return Set(proto::Feature::MemoryReadRequest, request);
    }
    // The chunk is always the full transfer length: address at 0, data length at 2, data from
    // kMemoryDataOffset, and zeros after the data.
    bool WriteChunk(std::uint16_t address, const Bytes& data)
    {
        Bytes chunk(proto::kMemoryTransferLength, 0);
        core::WriteU16(chunk, 0, address);
        core::WriteU16(chunk, 2, static_cast<std::uint16_t>(data.size()));
        std::copy(data.begin(), data.end(), chunk.begin() + proto::kMemoryDataOffset);
        return Set(proto::Feature::Memory, chunk);
    }
    const proto::ModelProtocol& Protocol() const { return *keyboard.Model().protocol; }

    SoftwareKeyboard keyboard;
    std::vector<Bytes> input;
};

class EachModel : public testing::TestWithParam<ModelKind>
{
};

INSTANTIATE_TEST_SUITE_P(Models, EachModel, testing::Values(ModelKind::Vq47, ModelKind::Vq31),
                         [](const auto& tested) { return tested.param == ModelKind::Vq47 ? "Vq47" : "Vq31"; });

TEST_P(EachModel, DescriptorShowsTheVendorInterface)
{
    SoftwareKeyboard keyboard(GetParam());
    const auto info = platform::ParseReportDescriptor(keyboard.ReportDescriptor());
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->collections.size(), 1u);
    const auto& interface = info->collections[0];
    EXPECT_EQ(interface.caps.usagePage, 0xFF19);
    EXPECT_EQ(interface.caps.usage, 0xFF19);
    // Input and output reports are both 64 bytes on this interface.
    EXPECT_EQ(interface.caps.inputReportByteLength, 64);
    EXPECT_EQ(interface.caps.outputReportByteLength, 64);
    // The longest feature report is the LED snapshot: 8 rows of the model's columns, three planes, the trailer.
    const auto& protocol = *keyboard.Model().protocol;
    // The snapshot for 8 rows of this model's columns is the longest feature payload, so the
    // descriptor's feature length is that plus the id byte.
    const std::size_t snapshot = protocol.SnapshotLength(8, keyboard.Layout().columns);
    EXPECT_EQ(interface.caps.featureReportByteLength, snapshot + 1);
    EXPECT_GE(interface.caps.featureReportByteLength, proto::kFirmwareReportLength);

    for (auto type : {platform::HidReportType::Input, platform::HidReportType::Output}) {
        const auto& values = interface.ValueCaps(type);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].reportId, proto::kCommandReportId);
    }
    const Bytes features = interface.ReportIds(platform::HidReportType::Feature);
    // Exactly these thirteen feature report ids must be declared, in this order.
    EXPECT_EQ(features, (Bytes{5, 6, 16, 17, 18, 19, 22, 25, 32, 33, 34, 64, 65}));
}

// Factory memory must be exactly the protocol's memory size, and each block's 16-bit checksum must
// hold over its data starting at the block address.
TEST_P(EachModel, FactoryMemoryHasValidChecksumsInEveryBlock)
{
    const Bytes memory = emulator::FactoryMemory(GetParam());
    const auto& protocol = *device::ModelOf(GetParam()).protocol;
    ASSERT_EQ(memory.size(), protocol.MemorySize());
    for (std::size_t i = 0; i < protocol.BlockCount(); ++i) {
        const auto block = protocol.Block(i);
        EXPECT_TRUE(core::HasValidChecksum16(protocol.checksumStart, core::Bytes(memory).subspan(block.address),
                                             block.dataSize))
            << "block " << i;
    }
    // Defaults of the state block and the first palette's orange.
    EXPECT_EQ(memory[proto::kStateBrightness], GetParam() == ModelKind::Vq47 ? 5 : 4);
    EXPECT_EQ(memory[proto::kStateEffect], 5);
    EXPECT_EQ(memory[24], 1);
    EXPECT_EQ((Bytes{memory[0x103], memory[0x104], memory[0x105]}), (Bytes{0xFF, 0x55, 0x00}));
}

TEST_P(EachModel, KeyMapComesFromThePhysicalLayout)
{
    SoftwareKeyboard keyboard(GetParam());
    const auto& map = keyboard.KeyMap();
    // Counts non-zero map entries; it must equal the layout's key count, so every key, Fn
    // included, has an entry.
    const std::size_t present =
        static_cast<std::size_t>(std::count_if(map.begin(), map.end(), [](auto v) { return v; }));
    EXPECT_EQ(present, GetParam() == ModelKind::Vq47 ? 104u : 88u);
    constexpr int kFnKeyId = 96;
    constexpr int kRightWinKeyId = 98;
    // Entries hold matrix code plus one, so Fn sits at kUnassignableMatrixCode + 1.
    EXPECT_EQ(map[kFnKeyId], device::kUnassignableMatrixCode + 1);
    // The VQ47 has Fn where the right Windows key would be; the VQ31 has both.
    EXPECT_EQ(map[kRightWinKeyId] != 0, GetParam() == ModelKind::Vq31);

    Bench bench(GetParam());
    // The KeyMap feature answer must match the map the keyboard reports, byte for byte from its
    // start.
    const auto answered = bench.Get(proto::Feature::KeyMap, proto::kKeyMapLength);
    ASSERT_TRUE(answered.has_value());
    EXPECT_TRUE(std::equal(answered->begin(), answered->end(), map.begin()));
}

TEST_P(EachModel, EveryCommandIsAcknowledgedWithItsNumber)
{
    Bench bench(GetParam());
    // The list includes numbers such as 200, so even commands without known meaning must be
    // acknowledged.
    for (const std::uint8_t command : {1, 2, 7, 33, 113, 200}) {
        // Clearing first makes input[0] the acknowledgement of this command alone.
        bench.input.clear();
        bench.Command(command);
        ASSERT_FALSE(bench.input.empty());
        EXPECT_EQ(bench.input[0].size(), proto::kReportLength);
        EXPECT_EQ(bench.input[0][0], proto::kCommandReportId);
        EXPECT_EQ(bench.input[0][1], command);
    }
}

// Command 33 comes first; the live state set afterwards then feeds the state report that follows
// command 34.
TEST(SoftwareKeyboard, LiveUpdatesEndWithAStateReport)
{
    Bench bench(ModelKind::Vq47);
    bench.Command(33);
    Bytes state(proto::kStateSize, 0);
    state[proto::kStateBrightness] = 3;
    state[proto::kStateEffect] = 11;
    ASSERT_TRUE(bench.Set(proto::Feature::LiveState, state));
    bench.input.clear();
    bench.Command(34, {0x09, 1});
    // The first data byte of command 34, 0x09, is kept as the last live flags.
    EXPECT_EQ(bench.keyboard.LastLiveFlags(), 0x09);
    // Command 34 yields its acknowledgement and then a state report whose state bytes start at
    // byte 2.
    ASSERT_EQ(bench.input.size(), 2u);
    EXPECT_EQ(bench.input[0][1], 34);
    EXPECT_EQ(bench.input[1][1], proto::kStateReport);
    EXPECT_EQ(bench.input[1][2 + proto::kStateBrightness], 3);
    EXPECT_EQ(bench.input[1][2 + proto::kStateEffect], 11);
    // The stored settings are untouched until they are discarded or written.
    EXPECT_EQ(bench.keyboard.Memory()[proto::kStateBrightness], 5);

    bench.input.clear();
    // Command 35 brings the stored brightness 5 back into the state report, replacing the live
    // value 3.
    bench.Command(35);
    ASSERT_EQ(bench.input.size(), 2u);
    EXPECT_EQ(bench.input[1][2 + proto::kStateBrightness], 5);
}

TEST(SoftwareKeyboard, SnapshotShowsTheLightingItHolds)
{
    Bench bench(ModelKind::Vq47);
    const auto& protocol = bench.Protocol();
    // User mode with map 2; paint the Esc key (matrix code 0: row 0, column 0) and key id 14 (code 14:
    // row 6, column 1) in the live map.
    Bytes map(protocol.LiveColourMapLength(), 0);
    // The live map stores a whole plane per colour: 8 × colourMapColumns bytes of red, then green,
    // and so on.
    const std::size_t cells = 8 * protocol.colourMapColumns;
    map[0] = 0x40;                  // red of cell 0
    map[cells + 6 * 13 + 1] = 0x80; // green of row 6, column 1
    core::WriteU16(map, protocol.ColourMapDataSize(), 2);
    ASSERT_TRUE(bench.Set(proto::Feature::LiveColourMap, map));
    // Starts from the current live state so that only user mode and map number change.
    Bytes state(bench.keyboard.LiveImage().begin(), bench.keyboard.LiveImage().begin() + proto::kStateSize);
    state[proto::kStateUserMode] = 1;
    state[proto::kStateUserMap] = 2;
    ASSERT_TRUE(bench.Set(proto::Feature::LiveState, state));
    // These five indicator values show up in the snapshot right after the three colour planes.
    bench.keyboard.SetIndicators({1, 0, 1, 0, 0});

    const std::size_t columns = 13;
    // For Vq47 a plane is 8 × 13 = 104 bytes: red at 0, green at 104, blue at 208, indicators at
    // 312.
    const std::size_t plane = 8 * columns;
    const auto snapshot = bench.Get(proto::Feature::LedSnapshot, protocol.SnapshotLength(8, columns));
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ((*snapshot)[0], 0x40);
    // Row 6, column 1 in the green plane is byte 104 + 78 + 1 = 183.
    EXPECT_EQ((*snapshot)[plane + 6 * columns + 1], 0x80);
    EXPECT_EQ((*snapshot)[2 * plane], 0);
    EXPECT_EQ((Bytes(snapshot->begin() + 3 * plane, snapshot->begin() + 3 * plane + 5)), (Bytes{1, 0, 1, 0, 0}));
    // Side lights: effect 1, colour index 8 (all colours), brightness 4 of 4: light 1 is orange.
    const std::size_t side = 3 * plane + 5;
    // Side lights start after the indicators at 3 × 104 + 5 = 317, in 16-byte planes, so light 1's
    // red, green and blue are bytes 318, 334 and 350.
    EXPECT_EQ((Bytes{(*snapshot)[side + 1], (*snapshot)[side + 16 + 1], (*snapshot)[side + 32 + 1]}),
              (Bytes{0xFF, 0x55, 0x00}));

    // Half brightness in effect mode with palette colour 3 (green).
    state[proto::kStateUserMode] = 0;
    state[proto::kStateColourIndex] = 3;
    state[proto::kStateBrightness] = 2;
    ASSERT_TRUE(bench.Set(proto::Feature::LiveState, state));
    const auto dimmed = bench.Get(proto::Feature::LedSnapshot, protocol.SnapshotLength(8, columns));
    ASSERT_TRUE(dimmed.has_value());
    // Brightness 2 scales full green by integer arithmetic to 255 × 2 / 5 = 102, and red stays 0
    // for this colour.
    EXPECT_EQ((*dimmed)[plane], 0xFF * 2 / 5);
    EXPECT_EQ((*dimmed)[0], 0);
}

TEST_P(EachModel, MemoryIsReadAndWrittenInChunks)
{
    Bench bench(GetParam());
    // Writes 256 bytes whose value is i × 7 modulo 256 at key action 3's address.
    const std::uint16_t address = bench.Protocol().KeyActionAddress(3);
    Bytes data(256);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_TRUE(bench.WriteChunk(address, data));
    // A status byte of 1 follows a completed write.
    EXPECT_EQ(bench.Get(proto::Feature::MemoryStatus, 1), Bytes{1});
    ASSERT_TRUE(bench.RequestRead(address + 16, 32));
    const auto answer = bench.Get(proto::Feature::Memory, proto::kMemoryTransferLength);
    ASSERT_TRUE(answer.has_value());
    // The answer echoes the requested address and length at offsets 0 and 2, followed by data
    // bytes 16..47 of what was written.
    EXPECT_EQ(core::ReadU16(*answer, 0), address + 16);
    EXPECT_EQ(core::ReadU16(*answer, 2), 32);
    EXPECT_TRUE(std::equal(answer->begin() + 4, answer->begin() + 36, data.begin() + 16));
    // Bytes after the requested 32 come back as zero.
    EXPECT_EQ((*answer)[36], 0);
}

TEST_P(EachModel, MemoryRequestsOutsideTheMemoryAreRefused)
{
    Bench bench(GetParam());
    const auto size = static_cast<std::uint16_t>(bench.Protocol().MemorySize());
    // An end of size + 16 overruns memory and is refused. So is a length of 257 even from address
    // 0, and a 2-byte write at the last byte.
    EXPECT_FALSE(bench.RequestRead(size - 16, 32));
    EXPECT_FALSE(bench.RequestRead(0, 257));
    EXPECT_FALSE(bench.WriteChunk(size - 1, Bytes(2, 0)));
    // Ending exactly at the memory size is allowed, so the end bound is exclusive.
    EXPECT_TRUE(bench.RequestRead(size - 32, 32));
}

TEST(SoftwareKeyboard, StatusCanStayBusy)
{
    Bench bench(ModelKind::Vq47);
    // The two status reads after a request answer 0 (busy) before the third reports 1.
    bench.keyboard.SetStatusBusyReads(2);
    ASSERT_TRUE(bench.RequestRead(0, 27));
    EXPECT_EQ(bench.Get(proto::Feature::MemoryStatus, 1), Bytes{0});
    EXPECT_EQ(bench.Get(proto::Feature::MemoryStatus, 1), Bytes{0});
    EXPECT_EQ(bench.Get(proto::Feature::MemoryStatus, 1), Bytes{1});

    // With never-ready set, status stays 0 however often it is read.
    bench.keyboard.SetStatusNeverReady(true);
    ASSERT_TRUE(bench.RequestRead(0, 27));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(bench.Get(proto::Feature::MemoryStatus, 1), Bytes{0});
    }
}

TEST(SoftwareKeyboard, ChangesOnTheKeyboardAreAnnouncedWithReport114)
{
    Bench bench(ModelKind::Vq31);
    // The change is made in memory as if on the keyboard itself. It must send exactly one
    // settings-changed input report and leave the state block's checksum valid.
    bench.keyboard.ChangeOnKeyboard([](core::MutableBytes memory) { memory[proto::kStateBrightness] = 1; });
    ASSERT_EQ(bench.input.size(), 1u);
    EXPECT_EQ(bench.input[0][1], proto::kSettingsChanged);
    const auto& protocol = bench.Protocol();
    EXPECT_EQ(bench.keyboard.Memory()[proto::kStateBrightness], 1);
    EXPECT_TRUE(core::HasValidChecksum16(protocol.checksumStart, bench.keyboard.Memory(), proto::kStateDataSize));
}

TEST(SoftwareKeyboard, WrittenSettingsAreShownAfterTheWriteEnds)
{
    Bench bench(ModelKind::Vq47);
    // Command 2 opens write mode; written memory stays out of the live image until command 7
    // closes it.
    bench.Command(2);
    EXPECT_TRUE(bench.keyboard.InWriteMode());
    Bytes state(bench.keyboard.Memory().begin(), bench.keyboard.Memory().begin() + proto::kStateSize);
    state[proto::kStateBrightness] = 1;
    ASSERT_TRUE(bench.WriteChunk(0, state));
    // The live image still shows the Vq47 factory brightness 5 while write mode is open.
    EXPECT_EQ(bench.keyboard.LiveImage()[proto::kStateBrightness], 5);
    bench.Command(7);
    EXPECT_FALSE(bench.keyboard.InWriteMode());
    EXPECT_EQ(bench.keyboard.LiveImage()[proto::kStateBrightness], 1);
}

TEST(SoftwareKeyboard, FactoryResetRestoresTheMemory)
{
    Bench bench(ModelKind::Vq47);
    ASSERT_TRUE(bench.WriteChunk(0x0200, Bytes(200, 0x77)));
    // Command 113 returns memory to the factory image byte for byte, undoing the 200-byte write.
    bench.Command(113);
    EXPECT_EQ(Bytes(bench.keyboard.Memory().begin(), bench.keyboard.Memory().end()),
              emulator::FactoryMemory(ModelKind::Vq47));
}

TEST(SoftwareKeyboard, MacroRecordingSwitch)
{
    Bench bench(ModelKind::Vq47);
    ASSERT_TRUE(bench.Set(proto::Feature::MacroRecording, {1}));
    EXPECT_TRUE(bench.keyboard.MacroRecording());
    ASSERT_TRUE(bench.Set(proto::Feature::MacroRecording, {0}));
    EXPECT_FALSE(bench.keyboard.MacroRecording());
    // A report of the wrong length is refused.
    EXPECT_FALSE(bench.Set(proto::Feature::MacroRecording, {1, 0}));
    EXPECT_FALSE(bench.keyboard.MacroRecording());
}

TEST(SoftwareKeyboard, FaultsAreInjectedOneByOne)
{
    Bench bench(ModelKind::Vq47);
    // The injected fault must show in the flags byte of the Description feature answer.
    bench.keyboard.SetHardwareFault(true);
    const auto description = bench.Get(proto::Feature::Description, proto::kDescriptionLength);
    ASSERT_TRUE(description.has_value());
    EXPECT_TRUE(proto::IsHardwareFault((*description)[proto::kDescFlagsOffset]));

    // Only command 2 goes unacknowledged, so command 7's acknowledgement is the single input
    // report.
    bench.keyboard.SetSilentCommand(2);
    bench.input.clear();
    bench.Command(2);
    bench.Command(7);
    ASSERT_EQ(bench.input.size(), 1u);
    EXPECT_EQ(bench.input[0][1], 7);

    // The next answer comes back under report id 99 while GetFeature still reports success.
    bench.keyboard.SetForeignAnswer(std::nullopt, 99);
    Bytes report(proto::kDescriptionLength + 1, 0);
    report[0] = proto::Id(proto::Feature::Description);
    ASSERT_TRUE(bench.keyboard.GetFeature(report).has_value());
    EXPECT_EQ(report[0], 99);

    // Only colour map 4's checksum breaks; map 3 beside it must stay valid.
    bench.keyboard.CorruptChecksum(emulator::MemoryBlock::ColourMap, 4);
    const auto& protocol = bench.Protocol();
    const auto memory = bench.keyboard.Memory();
    EXPECT_FALSE(core::HasValidChecksum16(protocol.checksumStart, memory.subspan(protocol.ColourMapAddress(4)),
                                          protocol.ColourMapDataSize()));
    EXPECT_TRUE(core::HasValidChecksum16(protocol.checksumStart, memory.subspan(protocol.ColourMapAddress(3)),
                                         protocol.ColourMapDataSize()));
}

TEST(SoftwareKeyboard, EveryReportReceivedIsLogged)
{
    Bench bench(ModelKind::Vq47);
    const Bytes command = bench.Command(1, {0xAB});
    ASSERT_TRUE(bench.Set(proto::Feature::MacroRecording, {1}));
    ASSERT_TRUE(bench.Get(proto::Feature::MemoryStatus, 1).has_value());
    const auto& log = bench.keyboard.Log();
    // One entry per report in arrival order, each keeping its kind and the bytes as received, id
    // included.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, emulator::LoggedReport::Kind::Output);
    EXPECT_EQ(log[0].bytes, command);
    EXPECT_EQ(log[1].kind, emulator::LoggedReport::Kind::SetFeature);
    EXPECT_EQ(log[1].bytes, (Bytes{25, 1}));
    EXPECT_EQ(log[2].kind, emulator::LoggedReport::Kind::GetFeature);
    EXPECT_EQ(log[2].bytes, (Bytes{22, 0}));
}

// Every report is taken only at its own length, the id byte included; one byte less or more is refused
// and marked so in the log.
TEST_P(EachModel, ReportsOfAnyOtherLengthAreRefusedAndLogged)
{
    Bench bench(GetParam());
    // at() throws if the entry is missing, so a report that was never logged fails the test.
    const auto refusedAt = [&](std::size_t entry) { return bench.keyboard.Log().at(entry).refused; };

    // The command report one byte short, one byte long and three bytes long is refused with -1.
    for (const std::size_t length : {proto::kReportLength - 1, proto::kReportLength + 1, std::size_t{3}}) {
        Bytes report(length, 0);
        report[0] = proto::kCommandReportId;
        report[1] = 1;
        EXPECT_EQ(bench.keyboard.WriteOutput(report), -1) << "output of " << length;
        EXPECT_TRUE(refusedAt(bench.keyboard.Log().size() - 1));
    }
    // Right length but wrong id is refused too.
    Bytes wrongId(proto::kReportLength, 0);
    wrongId[0] = proto::kCommandReportId + 1;
    EXPECT_EQ(bench.keyboard.WriteOutput(wrongId), -1);

    // Each feature report's own length, as the keyboard's report descriptor gives it.
    const auto info = platform::ParseReportDescriptor(bench.keyboard.ReportDescriptor());
    ASSERT_TRUE(info.has_value());
    const auto& features = info->collections.at(0).ValueCaps(platform::HidReportType::Feature);
    ASSERT_EQ(features.size(), 13u);
    for (const platform::HidValueCaps& feature : features) {
        // A report's own length is the id byte plus reportCount × bitSize / 8, e.g. one 8-bit
        // field gives 2 bytes.
        const std::size_t own = std::size_t{1} + feature.reportCount * feature.bitSize / 8u;
        for (const std::size_t length : {own - 1, own + 1}) {
            Bytes report(length, 0);
            report[0] = feature.reportId;
            EXPECT_FALSE(bench.keyboard.GetFeature(report).has_value()) << "get " << int(feature.reportId);
            EXPECT_TRUE(refusedAt(bench.keyboard.Log().size() - 1));
            EXPECT_FALSE(bench.keyboard.SetFeature(report)) << "set " << int(feature.reportId);
            EXPECT_TRUE(refusedAt(bench.keyboard.Log().size() - 1));
        }
    }
    const std::size_t refused = bench.keyboard.RefusedReports().size();
    // Every report so far was malformed, so each log entry must be in the refused list.
    EXPECT_EQ(refused, bench.keyboard.Log().size());

    // At their own lengths the same reports are taken and nothing more is refused.
    bench.Command(1);
    EXPECT_TRUE(bench.Get(proto::Feature::MemoryStatus, proto::kMemoryStatusLength).has_value());
    EXPECT_TRUE(bench.Set(proto::Feature::MacroRecording, Bytes(proto::kMacroRecordingLength, 0)));
    EXPECT_TRUE(bench.Set(proto::Feature::LiveState, Bytes(proto::kStateSize, 0)));
    EXPECT_TRUE(bench.Set(proto::Feature::LivePalette, Bytes(proto::kPaletteSize, 0)));
    EXPECT_TRUE(bench.Set(proto::Feature::LiveColourMap, Bytes(bench.Protocol().LiveColourMapLength(), 0)));
    EXPECT_TRUE(bench.RequestRead(0, proto::kStateSize));
    EXPECT_TRUE(bench.WriteChunk(0, Bytes(proto::kStateSize, 0)));
    // Well-formed reports of each kind must add nothing to the refused list.
    EXPECT_EQ(bench.keyboard.RefusedReports().size(), refused);
}

TEST(SoftwareKeyboard, LatencyIsSpentOnEveryTransfer)
{
    Bench bench(ModelKind::Vq47);
    std::vector<std::chrono::microseconds> delays;
    bench.keyboard.SetLatency(std::chrono::microseconds(1000));
    bench.keyboard.SetDelay([&](std::chrono::microseconds delay) { delays.push_back(delay); });
    bench.Command(1);
    ASSERT_TRUE(bench.Set(proto::Feature::MacroRecording, {1}));
    ASSERT_TRUE(bench.Get(proto::Feature::MemoryStatus, 1).has_value());
    // The delay hook receives the set latency once per transfer: the output, the set-feature and
    // the get-feature make three calls of 1000 µs.
    EXPECT_EQ(delays, std::vector<std::chrono::microseconds>(3, std::chrono::microseconds(1000)));
}

} // namespace
