/*
 * Checks, on both keyboard models, how rgb::KeyboardControllers turns SDK calls into keyboard
 * state on an emulated bench. Each test attaches a ModelBench, hands its model to the controllers,
 * then calls SetCustomMode, SetColours or SetMode. SendChanges followed by Drain carries the
 * queued work to the emulated keyboard. Results are read back from the keyboard's live image, its
 * memory, the current profile or the settings folder. The folder snapshot taken in SetUp lets a
 * test prove that live changes wrote no file, and RestoreChanged then Drain shows what is put back
 * when a client leaves.
 */
#include "rgb_server/keyboard_controllers.h"
#include "tests/support/model_bench.h"

#include "device/model/lighting.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

using device::ModelKind;
namespace proto = device::protocol;

// The two side bytes index the live image directly, while kEffectColourByte and kSpeedByte are
// offsets in the state block that Shown adds kStateAddress to.
constexpr std::size_t kSideEffectByte = 16;
constexpr std::size_t kSideColourByte = 17;
constexpr std::size_t kEffectColourByte = 5;
constexpr std::size_t kSpeedByte = 6;
// LiveMapSends counts SetFeature reports whose first byte is this id.
constexpr std::uint8_t kLiveColourMapReport = 32;

// Every file of a folder with its contents.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder)
{
    // Keyed by bare file name, so comparing two of these maps compares names and bytes, and the
    // tests use that to show whether anything was written.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            files[entry.path().filename().string()] = text.str();
        }
    }
    return files;
}

class KeyboardControllersTest : public ::testing::TestWithParam<ModelKind>
{
protected:
    // The folder is read only after attaching and wiring the controllers, so later writes are the
    // only thing that can make it differ from saved.
    void SetUp() override
    {
        bench.AttachInStep();
        controllers.SetKeyboards({&bench.Model()});
        // told counts how often the controllers report that changes are waiting to be sent.
        controllers.onChanges = [this] { ++told; };
        saved = FilesIn(bench.folder.Path());
    }
    // SendChanges only queues the transfers, and Drain runs them, so the live image reflects a
    // change only after both.
    void Send()
    {
        controllers.SendChanges();
        bench.services.Drain();
    }
    std::uint8_t Shown(std::size_t stateByte) const
    {
        return bench.keyboard->LiveImage()[proto::kStateAddress + stateByte];
    }
    // Palettes hold 8 colours of 3 bytes each, so palette 1, index 2 starts at kPaletteAddress + 3
    // * (8 + 2) = kPaletteAddress + 30.
    core::Colour ShownPalette(int palette, int index) const
    {
        const std::size_t at =
            proto::kPaletteAddress + 3 * (static_cast<std::size_t>(palette) * 8 + static_cast<std::size_t>(index));
        const core::Bytes live = bench.keyboard->LiveImage();
        return core::MakeColour(live[at], live[at + 1], live[at + 2]);
    }
    // The colour the keyboard shows for a key in the colour map it shows.
    std::optional<core::Colour> ShownKey(int keyId) const
    {
        device::TKeyboardModel& model = *bench.model;
        const auto cell = device::ColourCellOf(model.Description(), model.Link().Matrix(), keyId);
        // A key with no colour cell has nothing to show, and callers skip it.
        if (!cell) {
            return std::nullopt;
        }
        const proto::ModelProtocol& protocol = model.Description().Protocol();
        // The map stores its red bytes for all cells, then all green, then all blue, so the three
        // channels of one cell lie cells bytes apart.
        const std::size_t cells = proto::kMatrixRows * protocol.colourMapColumns;
        // The state byte says which user map is shown, and the address of that map comes from the
        // model's protocol.
        const std::size_t map = Shown(proto::kStateUserMap);
        const core::Bytes live = bench.keyboard->LiveImage();
        const std::size_t at = protocol.ColourMapAddress(map) + *cell;
        return core::MakeColour(live[at], live[at + cells], live[at + 2 * cells]);
    }
    std::size_t LiveMapSends() const
    {
        return static_cast<std::size_t>(std::count_if(bench.keyboard->Log().begin(), bench.keyboard->Log().end(),
                                                      [](const emulator::LoggedReport& r) {
                                                          // Empty reports are left out before byte 0 is read.
                                                          return r.kind == emulator::LoggedReport::Kind::SetFeature &&
                                                                 !r.bytes.empty() && r.bytes[0] == kLiveColourMapReport;
                                                      }));
    }
    // One colour per key LED, with no side lights: red is n + seed, green 255 - n and blue 2n + 1,
    // all wrapping at 256. For example, i = 3 with seed 100 gives (103, 252, 7), so two seeds give
    // frames that differ in every red byte.
    std::vector<rgb::SdkColour> Frame(std::uint8_t seed) const
    {
        std::vector<rgb::SdkColour> colours;
        for (std::size_t i = 0; i < rgb::LedsOf(bench.Description()).keyIds.size(); ++i) {
            const auto n = static_cast<std::uint8_t>(i);
            colours.push_back(core::MakeColour(static_cast<std::uint8_t>(n + seed), static_cast<std::uint8_t>(255 - n),
                                               static_cast<std::uint8_t>(n * 2 + 1)));
        }
        return colours;
    }
    // Mode 0 is Direct, so an effect's mode is its place in effectMenuOrder plus one; the third
    // effect in the order is mode 3. A code that is not in the order gives the order's size plus
    // one.
    std::size_t ModeOfEffect(int code) const
    {
        const auto& order = bench.Description().effectMenuOrder;
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), code) - order.begin()) + 1;
    }

    fwtest::ModelBench bench{GetParam()};
    rgb::KeyboardControllers controllers;
    int told = 0;
    std::map<std::string, std::string> saved;
};

TEST_P(KeyboardControllersTest, EveryKeyIsOneLedOnItsOwnCell)
{
    const rgb::KeyboardLeds leds = rgb::LedsOf(bench.Description());
    const device::PhysicalLayout& layout = bench.Description().physicalLayout();
    ASSERT_EQ(leds.keyIds.size(), layout.keys.size());
    // Only the Vq47 has side lights, 16 of them.
    EXPECT_EQ(leds.sideLights, GetParam() == ModelKind::Vq47 ? 16u : 0u);
    // A multiset keeps duplicates, so a LED placed in two cells shows up as a count of 2 instead
    // of vanishing.
    std::multiset<std::uint32_t> placed;
    for (const std::uint32_t cell : leds.keys.matrix) {
        if (cell != rgb::kNoLed) {
            placed.insert(cell);
        }
    }
    // The total matching the key count, together with each LED counting once, means every key
    // fills exactly one cell.
    ASSERT_EQ(placed.size(), leds.keyIds.size());
    for (std::uint32_t led = 0; led < leds.keyIds.size(); ++led) {
        EXPECT_EQ(placed.count(led), 1u) << led;
    }
    // Escape sits top left, and the digits row is the second.
    EXPECT_EQ(leds.keys.matrix[0], 0u);
    const auto one = std::find(leds.keyIds.begin(), leds.keyIds.end(), device::KeyIdOf("KEY_1")) - leds.keyIds.begin();
    const auto where = std::find(leds.keys.matrix.begin(), leds.keys.matrix.end(), static_cast<std::uint32_t>(one)) -
                       leds.keys.matrix.begin();
    // A cell's row is its index divided by the matrix width.
    EXPECT_EQ(static_cast<std::uint32_t>(where) / leds.keys.matrixWidth, 1u);
    const rgb::ControllerInfo info = controllers.Describe(0);
    EXPECT_EQ(info.leds.size(), leds.keyIds.size() + leds.sideLights);
    EXPECT_EQ(info.leds[0].name, "Key: Esc");
    EXPECT_EQ(info.modes.size(), 19u);
    EXPECT_EQ(info.modes[0].name, "Direct");
    // On the Vq47 the side lights form a second zone.
    EXPECT_EQ(info.zones.size(), GetParam() == ModelKind::Vq47 ? 2u : 1u);
}

TEST_P(KeyboardControllersTest, DirectFramesAreShownLiveAndNeverSaved)
{
    controllers.SetCustomMode(0);
    const std::vector<rgb::SdkColour> first = Frame(0);
    const std::vector<rgb::SdkColour> newest = Frame(100);
    controllers.SetColours(0, 0, first);
    controllers.SetColours(0, 0, newest);
    // Two SetColours calls before any send notify only once.
    EXPECT_EQ(told, 1);
    Send();
    // Two frames before the keyboard took one: one transfer, with the newest.
    EXPECT_EQ(LiveMapSends(), 1u);
    // The user mode byte goes to 1 while the Direct frame is shown.
    EXPECT_EQ(Shown(proto::kStateUserMode), 1);
    const rgb::KeyboardLeds leds = rgb::LedsOf(bench.Description());
    for (std::size_t i = 0; i < leds.keyIds.size(); ++i) {
        if (const auto shown = ShownKey(leds.keyIds[i])) {
            EXPECT_EQ(*shown, newest[i]) << device::KeyIdName(leds.keyIds[i]);
        }
    }
    EXPECT_EQ(FilesIn(bench.folder.Path()), saved);

    // Nothing was saved, so leaving puts the profile back to user mode 0 and still writes no file.
    controllers.RestoreChanged();
    bench.services.Drain();
    EXPECT_EQ(bench.model->Profiles().Current().State(proto::kStateUserMode), 0);
    EXPECT_EQ(FilesIn(bench.folder.Path()), saved);
}

TEST_P(KeyboardControllersTest, EffectsTakeSpeedBrightnessAndColourAsThePageOffersThem)
{
    const struct
    {
        int code;
        rgb::ColourMode colourMode;
        std::uint32_t speed;
        std::uint32_t brightness;
        std::uint8_t colourIndex; // expected state byte 5
        std::uint8_t speedByte;   // expected state byte 6
    } cases[] = {
        {2, rgb::ColourMode::ModeSpecific, 3, 4, 0, 2}, // Static multicolor: colour, the speed left alone
        {3, rgb::ColourMode::Random, 9, 9, 8, 5},       // Breathing multicolor: own colours; levels clamped
        {4, rgb::ColourMode::ModeSpecific, 2, 1, 8, 2}, // Multicolor flow: speed, the colour left alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        rgb::ModeInfo mode;
        mode.speed = c.speed;
        mode.brightness = c.brightness;
        mode.colourMode = c.colourMode;
        mode.colours = {0x00563412};
        // false means apply only, so the folder must stay as it was.
        controllers.SetMode(0, ModeOfEffect(c.code), mode, false);
        Send();
        EXPECT_EQ(Shown(proto::kStateEffect), c.code);
        EXPECT_EQ(Shown(proto::kStateUserMode), 0);
        // Brightness is clamped to kMaxBrightness, which is why case 3 expects its 9 capped.
        EXPECT_EQ(Shown(proto::kStateBrightness), std::min<std::uint32_t>(c.brightness, device::kMaxBrightness));
        EXPECT_EQ(Shown(kEffectColourByte), c.colourIndex);
        EXPECT_EQ(Shown(kSpeedByte), c.speedByte);
        const rgb::ControllerInfo info = controllers.Describe(0);
        // The mode the controllers describe as active follows what was set.
        EXPECT_EQ(info.activeMode, static_cast<std::int32_t>(ModeOfEffect(c.code)));
    }
    // The colour given with the mode-specific cases ends up in slot 0 of the effect palette.
    EXPECT_EQ(ShownPalette(device::kEffectPalette, 0), 0x00563412u);
    EXPECT_EQ(FilesIn(bench.folder.Path()), saved);
}

TEST_P(KeyboardControllersTest, SaveModeWritesTheProfileAsApplyDoes)
{
    rgb::ModeInfo mode;
    mode.brightness = 2;
    // true asks for a save, so the folder must change and the keyboard's stored memory, not only
    // its live image, must hold effect 4 at brightness 2.
    controllers.SetMode(0, ModeOfEffect(4), mode, true);
    Send();
    EXPECT_NE(FilesIn(bench.folder.Path()), saved);
    EXPECT_EQ(bench.keyboard->Memory()[proto::kStateAddress + proto::kStateEffect], 4);
    EXPECT_EQ(bench.keyboard->Memory()[proto::kStateAddress + proto::kStateBrightness], 2);
    // Saved: nothing is put back when the client leaves.
    controllers.RestoreChanged();
    bench.services.Drain();
    EXPECT_EQ(bench.model->Profiles().Current().State(proto::kStateEffect), 4);
}

// Each TEST_P above runs once per model.
INSTANTIATE_TEST_SUITE_P(BothModels, KeyboardControllersTest, ::testing::Values(ModelKind::Vq47, ModelKind::Vq31));

TEST(KeyboardControllersSideLights, ShowTheMeanOfTheirZoneOrGoOut)
{
    fwtest::ModelBench bench(ModelKind::Vq47);
    bench.AttachInStep();
    rgb::KeyboardControllers controllers;
    controllers.SetKeyboards({&bench.Model()});
    controllers.SetCustomMode(0);
    const std::size_t keys = rgb::LedsOf(bench.Description()).keyIds.size();
    std::vector<rgb::SdkColour> sides(16, core::MakeColour(0, 0, 0));
    sides[0] = core::MakeColour(160, 32, 0);
    sides[1] = core::MakeColour(0, 0, 64);
    // Side LEDs are numbered after all key LEDs, so their colours start at index keys.
    controllers.SetColours(0, keys, sides);
    controllers.SendChanges();
    bench.services.Drain();
    const core::Bytes live = bench.keyboard->LiveImage();
    EXPECT_EQ(live[kSideEffectByte], 3); // "All light"
    const std::size_t slot = live[kSideColourByte];
    // The slot must stay inside one palette of 8.
    ASSERT_LT(slot, 8u);
    const std::size_t at = proto::kPaletteAddress + 3 * (8 + slot);
    // The side colour is the mean of all 16 inputs: red 160 / 16 = 10, green 32 / 16 = 2, blue 64
    // / 16 = 4. It is written to palette 1 at the chosen slot.
    EXPECT_EQ(core::MakeColour(live[at], live[at + 1], live[at + 2]), core::MakeColour(10, 2, 4));

    // When every side colour is black, the side light is switched off instead of being given a
    // colour.
    controllers.SetColours(0, keys, std::vector<rgb::SdkColour>(16, 0));
    controllers.SendChanges();
    bench.services.Drain();
    EXPECT_EQ(bench.keyboard->LiveImage()[kSideEffectByte], 0); // "OFF"
}

} // namespace
