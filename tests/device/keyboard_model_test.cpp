#include "tests/support/byte_sums.h"
#include "tests/support/model_bench.h"
#include "tests/support/report_log.h"

#include "core/bytes.h"
#include "device/key_action.h"
#include "device/model/profile_layout.h"
#include "device/protocol.h"

#include <functional>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

// What both keyboard models do alike on the wire: checksums over every byte of each block and live report, the
// lengths of every report, how often a wait asks, and where sliders stop.
namespace device {
namespace {

using fwtest::EachModel;
using fwtest::ReportLog;
namespace proto = protocol;

std::uint16_t StartOf(ModelKind kind)
{
    return kind == ModelKind::Vq31 ? 0x8BB3 : 0x8BAE;
}

// A key action with no zero byte: a macro of 125 delays.
std::vector<std::uint8_t> NonZeroAction(std::size_t seed)
{
    std::vector<std::uint8_t> action(KeyAction::kSize);
    action[0] = 8;
    action[1] = 7;
    action[2] = 3;
    action[3] = 125;
    for (std::size_t event = 0; event < 125; ++event) {
        core::WriteU16(action, 4 + 2 * event, static_cast<std::uint16_t>(0xC000 | (1 + (seed + event) % 255)));
    }
    return action;
}

// Fills every block of the current profile with data that has no zero byte, and every key with a macro that
// has none either; the checksums are left as they were.
void FillEveryBlock(TKeyboardModel& model, const fwtest::MemoryLayout& layout)
{
    ModelProfile& profile = model.Profiles().Current();
    const ProfileLayout& record = profile.Layout();
    const auto fill = [&](std::size_t offset, std::size_t dataSize, std::size_t seed) {
        const std::vector<std::uint8_t> data = fwtest::NonZeroBytes(dataSize, seed);
        std::copy(data.begin(), data.end(), profile.MutableBytes().begin() + static_cast<std::ptrdiff_t>(offset));
    };
    fill(layout.blocks[0].recordOffset, proto::kStateDataSize, 1);
    fill(layout.blocks[1].recordOffset, proto::kPaletteDataSize, 2);
    fill(layout.blocks[2].recordOffset, layout.blocks[2].size - 2, 3);
    for (std::size_t map = 0; map < record.colourMapCount; ++map) {
        fill(record.ColourMapAt(map), record.colourMapDataSize, 10 + map);
    }
    for (std::size_t key = 0; key < record.keyCount; ++key) {
        const std::vector<std::uint8_t> action = NonZeroAction(key);
        std::copy(action.begin(), action.end(),
                  profile.MutableBytes().begin() +
                      static_cast<std::ptrdiff_t>(record.ButtonRecordAt(key) + ButtonRecord::kActionOffset));
    }
}

// Each checksummed piece of the memory: its address and how many data bytes its sum covers.
std::vector<std::pair<std::uint16_t, std::size_t>> SummedPieces(ModelKind kind)
{
    const fwtest::MemoryLayout& layout = fwtest::MemoryLayoutOf(kind);
    std::vector<std::pair<std::uint16_t, std::size_t>> pieces = {
        {layout.blocks[0].address, layout.blocks[0].size - 2},
        {layout.blocks[1].address, layout.blocks[1].size - 2},
        {layout.blocks[2].address, layout.blocks[2].size - 2},
    };
    const std::size_t mapSize = kind == ModelKind::Vq31 ? 266 : 314;
    for (std::size_t at = 0; at < layout.blocks[3].size; at += mapSize) {
        pieces.emplace_back(static_cast<std::uint16_t>(layout.blocks[3].address + at), mapSize - 2);
    }
    for (std::size_t at = 0; at < layout.blocks[4].size; at += 256) {
        pieces.emplace_back(static_cast<std::uint16_t>(layout.blocks[4].address + at), 254);
    }
    return pieces;
}

// A full write leaves every block in the keyboard with the sum of all its data bytes, and sends every block in
// chunks of its whole size, checksums included, each chunk report at its own length.
TEST_P(EachModel, AFullWriteSumsEveryByteOfEveryBlock)
{
    bench.AttachInStep();
    FillEveryBlock(bench.Model(), fwtest::MemoryLayoutOf(GetParam()));
    bench.Model().Apply(true);

    const core::Bytes memory = bench.keyboard->Memory();
    for (const auto& [address, dataSize] : SummedPieces(GetParam())) {
        const core::Bytes data = memory.subspan(address, dataSize);
        EXPECT_TRUE(std::none_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0; })) << address;
        EXPECT_EQ(core::ReadU16(memory, address + dataSize), fwtest::Sum16(StartOf(GetParam()), data)) << address;
    }

    std::vector<std::pair<std::uint16_t, std::uint16_t>> expected;
    for (const auto& [address, dataSize] : SummedPieces(GetParam())) {
        for (std::size_t at = 0; at < dataSize + 2; at += 256) {
            expected.emplace_back(static_cast<std::uint16_t>(address + at),
                                  static_cast<std::uint16_t>(std::min<std::size_t>(256, dataSize + 2 - at)));
        }
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> written;
    for (const fwtest::Report& chunk : ReportLog(*bench.keyboard).Sets(proto::Feature::Memory)) {
        EXPECT_EQ(chunk.size(), 261u);
        written.emplace_back(core::ReadU16(chunk, 1), core::ReadU16(chunk, 3));
    }
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(bench.keyboard->RefusedReports().empty());
}

// Live reports carry the block as it stands: state and palettes with the checksum bytes of the last full write
// (edits since do not update them), a colour map with its index in place of its checksum.
TEST_P(EachModel, LiveReportsCarryTheWholeBlockAndTheirChecksumWords)
{
    bench.AttachInStep();
    FillEveryBlock(bench.Model(), fwtest::MemoryLayoutOf(GetParam()));
    bench.Model().Apply(true);
    const ModelProfile& profile = bench.Model().Profiles().Current();
    const fwtest::MemoryLayout& layout = fwtest::MemoryLayoutOf(GetParam());
    const auto written = [&](std::size_t block) {
        const core::Bytes bytes = profile.Bytes().subspan(layout.blocks[block].recordOffset, layout.blocks[block].size);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    const std::vector<std::uint8_t> stateAtWrite = written(0);
    const std::vector<std::uint8_t> palettesAtWrite = written(1);
    bench.keyboard->ClearLog();

    bench.Model().Lighting().SetBrightness(2);
    bench.Model().Profiles().Current().SetPaletteColour(kEffectPalette, 3, core::MakeColour(0x11, 0x22, 0x33));
    bench.Model().Link().SendLive(LivePart::Palettes);
    bench.Model().Profiles().Current().SetState(state_byte::kUserMap, 2);
    bench.Model().Link().SendLive(LivePart::ColourMap);
    const ReportLog log(*bench.keyboard);

    const auto states = log.Sets(proto::Feature::LiveState);
    ASSERT_FALSE(states.empty());
    ASSERT_EQ(states.back().size(), 1u + 27u);
    EXPECT_EQ(states.back()[1 + proto::kStateBrightness], 2);
    EXPECT_EQ(core::ReadU16(states.back(), 1 + 25), core::ReadU16(stateAtWrite, 25));
    EXPECT_EQ(core::ReadU16(stateAtWrite, 25), fwtest::Sum16(StartOf(GetParam()), core::Bytes(stateAtWrite).first(25)));

    const auto palettes = log.Sets(proto::Feature::LivePalette);
    ASSERT_FALSE(palettes.empty());
    ASSERT_EQ(palettes.back().size(), 1u + 74u);
    EXPECT_EQ((std::vector<std::uint8_t>(palettes.back().begin() + 1 + 9, palettes.back().begin() + 1 + 12)),
              (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_EQ(core::ReadU16(palettes.back(), 1 + 72), core::ReadU16(palettesAtWrite, 72));
    EXPECT_EQ(core::ReadU16(palettesAtWrite, 72),
              fwtest::Sum16(StartOf(GetParam()), core::Bytes(palettesAtWrite).first(72)));

    const auto maps = log.Sets(proto::Feature::LiveColourMap);
    ASSERT_FALSE(maps.empty());
    const std::size_t mapData = GetParam() == ModelKind::Vq31 ? 264 : 312;
    ASSERT_EQ(maps.back().size(), 1u + mapData + 2u);
    EXPECT_TRUE(std::none_of(maps.back().begin() + 1, maps.back().begin() + 1 + static_cast<std::ptrdiff_t>(mapData),
                             [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(core::ReadU16(maps.back(), 1 + mapData), 2);
    EXPECT_TRUE(bench.keyboard->RefusedReports().empty());
}

// With the status never ready, each wait asks exactly as often as it may: 100 times after a live report or a read
// request, 500 times after a memory chunk.
TEST_P(EachModel, EveryStatusWaitCountsItsTries)
{
    struct Case
    {
        const char* what;
        std::function<void(TKeyboardModel&)> act;
        std::size_t statusReads;
    };
    const std::vector<Case> cases = {
        {"live state", [](TKeyboardModel& m) { m.Link().SendLive(LivePart::State); }, 100},
        {"live colour map", [](TKeyboardModel& m) { m.Link().SendLive(LivePart::ColourMap); }, 100},
        {"live palettes", [](TKeyboardModel& m) { m.Link().SendLive(LivePart::Palettes); }, 100},
        {"memory read",
         [](TKeyboardModel& m) {
             std::vector<std::uint8_t> data(27);
             EXPECT_FALSE(m.Link().ReadMemory(0, data.size(), data));
         },
         100},
        {"memory write",
         [](TKeyboardModel& m) {
             const std::vector<std::uint8_t> data(27, 1);
             EXPECT_FALSE(m.Link().WriteMemory(0, data.size(), data));
         },
         500},
    };
    bench.AttachInStep();
    for (const Case& c : cases) {
        bench.keyboard->SetStatusNeverReady(true);
        bench.keyboard->ClearLog();
        c.act(bench.Model());
        EXPECT_EQ(ReportLog(*bench.keyboard).Gets(proto::Feature::MemoryStatus).size(), c.statusReads) << c.what;
        bench.keyboard->SetStatusNeverReady(false);
        bench.services.Drain();
    }
}

// The page sliders keep their values within their ranges, just below, at and just above each end.
TEST_P(EachModel, SlidersStopAtTheEndsOfTheirRanges)
{
    struct Case
    {
        const char* what;
        void (*set)(TKeyboardModel&, int);
        int (*read)(const TKeyboardModel&);
        int most;
    };
    const Case cases[] = {
        {"brightness", [](TKeyboardModel& m, int v) { m.Lighting().SetBrightness(v); },
         [](const TKeyboardModel& m) { return int(m.Profiles().Current().State(state_byte::kBrightness)); }, 5},
        {"effect speed", [](TKeyboardModel& m, int v) { m.Lighting().SetEffectSpeed(v); },
         [](const TKeyboardModel& m) { return int(m.Profiles().Current().State(state_byte::kEffectSpeed)); }, 5},
        {"repeat delay", [](TKeyboardModel& m, int v) { m.Performance().SetRepeatDelay(v); },
         [](const TKeyboardModel& m) { return int(m.Profiles().Current().RepeatDelay()); }, 3},
        {"repeat rate", [](TKeyboardModel& m, int v) { m.Performance().SetRepeatRate(v); },
         [](const TKeyboardModel& m) { return int(m.Profiles().Current().RepeatRate()); }, 31},
        {"side brightness", [](TKeyboardModel& m, int v) { m.Lighting().SetSideBrightness(v); },
         [](const TKeyboardModel& m) { return int(m.Profiles().Current().State(state_byte::kSideBrightness)); }, 4},
        {"side speed", [](TKeyboardModel& m, int v) { m.Lighting().SetSideSpeed(v); },
         [](const TKeyboardModel& m) { return int(m.Profiles().Current().State(state_byte::kSideSpeed)); }, 4},
    };
    bench.AttachInStep();
    for (const Case& c : cases) {
        // A model without side lights keeps their settings as they are.
        if (std::string_view(c.what).starts_with("side") && bench.Description().Protocol().sideLightCount == 0) {
            continue;
        }
        for (const auto& [position, kept] : std::vector<std::pair<int, int>>{
                 {-1, 0}, {0, 0}, {1, 1}, {c.most - 1, c.most - 1}, {c.most, c.most}, {c.most + 1, c.most}}) {
            c.set(bench.Model(), position);
            EXPECT_EQ(c.read(bench.Model()), kept) << c.what << " at " << position;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, EachModel, testing::ValuesIn(fwtest::kBothModels), fwtest::ModelName);

} // namespace
} // namespace device
