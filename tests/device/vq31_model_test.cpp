/*
 * Tests the VQ31 keyboard model object against an emulated software keyboard, alone and beside the
 * VQ47 model. The fixture builds the model objects with Create, which registers them with the fake
 * device services and with the emulated HID controller's event table, and Plug attaches a keyboard
 * and drains the services so the attach sequence has finished before anything is checked. The free
 * helpers turn the keyboard's report log into commands, feature reports and (address, length)
 * transfers, and tests compare the keyboard's memory with MemoryOf a profile. A keyboard's memory
 * must be set before it is plugged, because attach reads it at once.
 */
#include "tests/support/fake_device_services.h"
#include "tests/support/model_bench.h"
#include "tests/support/recording_model_view.h"
#include "tests/support/report_log.h"
#include "tests/support/temp_folder.h"

#include "core/checksum.h"
#include "core/file_io.h"
#include "device/model/keyboard_model.h"
#include "device/protocol.h"
#include "device/vq31/class_device_vq31.h"
#include "device/vq31/layout.h"
#include "device/vq31/vq31_description.h"
#include "device/vq47/class_device_vq47.h"
#include "device/vq47/vq47_description.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace device {
namespace {

using emulator::LoggedReport;
using emulator::SoftwareKeyboard;
using std::chrono::microseconds;
using std::chrono::milliseconds;

using fwtest::kVq31Memory;
using fwtest::MemoryOf;
// Byte size of one VQ31 profile record and of each DefaultN.Q2 file; a file of any other size is
// replaced by the factory profile.
constexpr std::size_t kVq31RecordSize = 234491;
// Start value of the 16-bit checksums over VQ31 blocks; the factory-profile test also checks that
// another start value does not validate them.
constexpr std::uint16_t kVq31ChecksumStart = 0x8BB3;

// Copies the memory into a vector so EXPECT_EQ can compare it with MemoryOf and print both sides
// on failure.
std::vector<std::uint8_t> Memory(const SoftwareKeyboard& keyboard)
{
    return {keyboard.Memory().begin(), keyboard.Memory().end()};
}

// Command bytes of the logged reports in log order; tests search them for single command values
// such as 2 and 35.
std::vector<std::uint8_t> Commands(const SoftwareKeyboard& keyboard)
{
    return fwtest::ReportLog(keyboard).Commands();
}

std::vector<std::vector<std::uint8_t>> Reports(const SoftwareKeyboard& keyboard, LoggedReport::Kind kind,
                                               protocol::Feature id)
{
    return fwtest::ReportLog(keyboard).Of(kind, protocol::Id(id));
}

std::vector<std::vector<std::uint8_t>> Sets(const SoftwareKeyboard& keyboard, protocol::Feature id)
{
    return fwtest::ReportLog(keyboard).Sets(id);
}

// (address, length) of every memory read request or write chunk, in order.
std::vector<std::pair<std::uint16_t, std::uint16_t>> Transfers(const SoftwareKeyboard& keyboard, protocol::Feature id)
{
    // After the report id, bytes 1-2 hold the address and bytes 3-4 the length; for example, the
    // first read at attach comes out as {0x0000, 27}.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> transfers;
    for (const auto& report : Sets(keyboard, id)) {
        transfers.emplace_back(core::ReadU16(report, 1), core::ReadU16(report, 3));
    }
    return transfers;
}

// Start address of each memory write chunk as the report log extracts it, in order; a block larger
// than one chunk gives several addresses.
std::vector<std::uint16_t> WrittenAddresses(const SoftwareKeyboard& keyboard)
{
    return fwtest::ReportLog(keyboard).WrittenAddresses();
}

bool Contains(const std::vector<std::uint8_t>& values, std::uint8_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The key id of the VQ31 key at a matrix code.
int KeyAtMatrixCode(int code)
{
    // Linear search of the VQ31 layout; -1 means no key has that code, which tests reject with
    // ASSERT_GE before using the id.
    for (const PhysicalKey& key : Vq31Layout().keys) {
        if (key.matrixCode == code) {
            return key.keyId;
        }
    }
    return -1;
}

// One keyboard of a model and the model object that serves it.
struct Board
{
    // Each board gets its own software keyboard at once, but its model stays null until Create
    // builds it.
    explicit Board(ModelKind ofKind) : kind(ofKind), keyboard(std::make_shared<SoftwareKeyboard>(ofKind)) {}

    const ModelDescription& Description() const { return DescriptionOf(kind); }

    ModelKind kind;
    std::shared_ptr<SoftwareKeyboard> keyboard;
    // Reset and rebuilt by each Create call; Model() and the attach helpers dereference it.
    std::unique_ptr<TKeyboardModel> model;
    fake::RecordingModelView view;
};

// The VQ31 model object, and for the tests of both models the VQ47's beside it, in the program's table order,
// sharing one configuration folder and one emulated controller.
class Vq31ModelTest : public testing::Test
{
protected:
    // The controller shares the services' loop, so Drain and RunFor also move the emulated
    // keyboards' reports along.
    Vq31ModelTest() : controller(services.Loop())
    {
        // Set before any model exists, because a model creates and reads its profile files and
        // config_*.ini in this folder as soon as Create builds it.
        services.configFolder = folder.Path();
        services.SetHid(&controller);
    }

    // Both models are reset first, so calling Create again rebuilds from the files on disk; the
    // VQ31 model is always built, the VQ47 one only when asked, and the table keeps the VQ31
    // first.
    void Create(bool withVq47 = false)
    {
        std::vector<TClassDevice*> table;
        for (Board* board : {&q2, &fenwarde}) {
            board->model.reset();
            if (board == &fenwarde && !withVq47) {
                continue;
            }
            // Both branches are cast to unique_ptr<TKeyboardModel> so the conditional has one
            // type.
            board->model = board->kind == ModelKind::Vq31
                               ? std::unique_ptr<TKeyboardModel>(std::make_unique<TClassDeviceVQ31_1>(services))
                               : std::unique_ptr<TKeyboardModel>(std::make_unique<TClassDeviceVQ47_1>(services));
            board->model->SetView(&board->view);
            table.push_back(board->model.get());
        }
        // The services and the controller's events get the same table, so both map a keyboard to
        // the same model.
        services.SetModels(table);
        events = std::make_unique<fake::ModelTableEvents>(table);
        controller.SetEvents(events.get());
    }

    // Drain lets the attach sequence (description read, block reads, any rewrite) run to its end
    // before the caller checks anything.
    void Plug(Board& board)
    {
        controller.Plug(board.keyboard);
        services.Drain();
    }

    // A keyboard whose memory holds the factory profile's blocks: nothing to adopt, nothing to write.
    void AttachInStep(Board& board)
    {
        // Factory-profile memory matches profile 0 as created, so attach finds every block valid
        // and equal and writes nothing.
        ASSERT_TRUE(board.keyboard->SetMemory(MemoryOf(ModelProfile::Factory(board.Description(), 0))));
        // Only builds models when this board has none; the VQ47 model is included only when this
        // board is the VQ47, since Create(false) leaves it out.
        if (!board.model) {
            Create(board.kind == ModelKind::Vq47);
        }
        Plug(board);
        ASSERT_TRUE(board.model->IsOpen());
        ASSERT_TRUE(board.model->FirmwareSupported());
        // Clears the attach traffic so a test sees only the reports its own actions cause.
        board.keyboard->ClearLog();
    }

    void RunFor(milliseconds time) { services.RunFor(time); }

    // Both accessors serve the VQ31 board; Model() needs Create to have run.
    TKeyboardModel& Model() { return *q2.model; }
    SoftwareKeyboard& Keyboard() { return *q2.keyboard; }

    fwtest::TempFolder folder{"fw-vq31"};
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    Board q2{ModelKind::Vq31};
    Board fenwarde{ModelKind::Vq47};
    // Replaced on each Create; the controller keeps a raw pointer to it, set in Create.
    std::unique_ptr<fake::ModelTableEvents> events;
};

// ---- Identity, files and the factory profile ------------------------------------------------------------------------

TEST_F(Vq31ModelTest, TheModelNamesItselfAndItsFiles)
{
    Create();
    EXPECT_EQ(Model().VendorId(), 0x062A);
    EXPECT_EQ(Model().ProductId(), 0x8589);
    EXPECT_EQ(Model().DisplayName(), "Q2");
    EXPECT_EQ(Model().DeviceImagePath(), "Q2/Device_Image.bmp");
    EXPECT_EQ(Model().ProfileFileExtension(), ".Q2");
    EXPECT_EQ(Model().ProfileFileTitle(), "Q2 Profile");
    EXPECT_EQ(Model().MinFirmwareVersion(), 3);
    EXPECT_EQ(Model().MaxFirmwareVersion(), 153);
    EXPECT_EQ(Model().FirmwareFileTitle(), "Q2 F/W file");
    EXPECT_EQ(Model().FirmwareFilePrefix(), "ZuNo-VQ31-1-PL2290C");
    // Five profile files, Default1.Q2 to Default5.Q2, exist at the record size right after Create.
    for (int n = 0; n < 5; ++n) {
        const std::string name = "Default" + std::to_string(n + 1) + ".Q2";
        EXPECT_EQ(Model().Profiles().ProfileFileName(n), folder.Path() / name);
        EXPECT_EQ(core::FileSize(folder.Path() / name), static_cast<std::int64_t>(kVq31RecordSize)) << name;
        EXPECT_FALSE(Model().IsForeignFile(folder.Path() / name));
    }
    // A file with the other model's extension counts as foreign.
    EXPECT_TRUE(Model().IsForeignFile(folder.Path() / "Default1.NFW"));

    // Changing the active profile is written to config_Q2.ini at once, without any save call.
    Model().Profiles().SetActive(3);
    const auto text = core::ReadWholeFile(folder.Path() / "config_Q2.ini");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(std::string(text->begin(), text->end()).find("ActiveProfile=3"), std::string::npos);

    // Deleting the settings removes the ini file and the profile files, checked here on the last
    // one.
    Model().DeleteSettingsFiles();
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "config_Q2.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Default5.Q2"));
}

// The factory used by the model table builds the VQ31 class, and its description is the very
// kVq31Description object, compared by address.
TEST_F(Vq31ModelTest, TheModelTableFactoryMakesAVq31)
{
    const std::unique_ptr<TClassDevice> made = CreateVq31Model(services);
    ASSERT_NE(dynamic_cast<TClassDeviceVQ31_1*>(made.get()), nullptr);
    EXPECT_EQ(made->ProductId(), 0x8589);
    EXPECT_EQ(&static_cast<TKeyboardModel&>(*made).Description(), &kVq31Description);
}

TEST_F(Vq31ModelTest, TheFactoryProfileIsDimmerWithBlackMapsAndItsOwnChecksum)
{
    const ModelProfile factory = ModelProfile::Factory(kVq31Description, 0);
    ASSERT_EQ(factory.Bytes().size(), kVq31RecordSize);
    // The record's checksum covers all bytes but its last two.
    EXPECT_TRUE(core::HasValidChecksum16(kVq31ChecksumStart, factory.Bytes(), kVq31RecordSize - 2));
    EXPECT_FALSE(core::HasValidChecksum16(0x8BAE, factory.Bytes(), kVq31RecordSize - 2));
    EXPECT_EQ(factory.State(2), 4);
    EXPECT_EQ(factory.Name(), "PROFILE1");
    // All three maps black, each with its own checksum.
    const core::Bytes maps = factory.Bytes().subspan(kVq31Memory.blocks[3].recordOffset, kVq31Memory.blocks[3].size);
    for (std::size_t map = 0; map < 3; ++map) {
        const core::Bytes block = maps.subspan(map * 266, 266);
        EXPECT_TRUE(std::all_of(block.begin(), block.begin() + 264, [](std::uint8_t v) { return v == 0; })) << map;
        EXPECT_TRUE(core::HasValidChecksum16(kVq31ChecksumStart, block, 264)) << map;
    }
    // The keyboard leaves the factory with the same lighting.
    const std::vector<std::uint8_t> keyboard = emulator::FactoryMemory(ModelKind::Vq31);
    const std::vector<std::uint8_t> mine = MemoryOf(factory);
    for (const fwtest::BlockAt& block : {kVq31Memory.blocks[0], kVq31Memory.blocks[1], kVq31Memory.blocks[3]}) {
        EXPECT_TRUE(std::equal(mine.begin() + block.address, mine.begin() + block.address + block.size,
                               keyboard.begin() + block.address))
            << block.address;
    }
}

TEST_F(Vq31ModelTest, ProfileFilesOfAnotherSizeAreReplacedByTheFactoryProfile)
{
    // One byte short, one byte over, and a third size; each loop rebuilds the models, which load
    // Default2.Q2 and replace it.
    for (std::size_t size : {kVq31RecordSize - 1, kVq31RecordSize + 1, std::size_t{277535}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size, 0);
        ASSERT_TRUE(core::WriteFileAtomic(folder.Path() / "Default2.Q2", bytes));
        Create();
        // Profile index 1 is Default2.Q2, so the replacement is the factory profile made for index
        // 1, and the file is rewritten at the record size.
        EXPECT_EQ(*Model().Profiles().Profile(1), ModelProfile::Factory(kVq31Description, 1));
        EXPECT_EQ(core::FileSize(folder.Path() / "Default2.Q2"), static_cast<std::int64_t>(kVq31RecordSize));
    }
}

// ---- Attach and firmware versions
// -------------------------------------------------------------------------------------

TEST_F(Vq31ModelTest, TheFirmwareVersionDecidesWhetherTheKeyboardIsServed)
{
    // Both limits are inclusive: 2 and 154 fall just outside the 3 to 153 range the model reports,
    // and std::nullopt keeps the emulator's own version.
    struct Case
    {
        const char* what;
        std::optional<std::uint16_t> version; // none: as the software keyboard leaves the factory
        bool supported;
    };
    const Case cases[] = {
        {"version 2", 2, false},     {"version 3", 3, true},          {"version 153", 153, true},
        {"version 154", 154, false}, {"factory", std::nullopt, true},
    };
    Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto keyboard = std::make_shared<SoftwareKeyboard>(ModelKind::Vq31);
        if (c.version) {
            keyboard->SetVersionNumber(*c.version);
        }
        controller.Plug(keyboard);
        services.Drain();
        // An unsupported keyboard is still attached and the model still has data, from its profile
        // files, but nothing is read from or sent to the keyboard.
        EXPECT_TRUE(Model().IsOpen()) << "attached either way";
        EXPECT_TRUE(Model().DataLoaded());
        EXPECT_EQ(Model().FirmwareSupported(), c.supported);
        EXPECT_EQ(keyboard->Log().empty(), !c.supported) << "an unsupported keyboard is neither read nor written";
        // An edit, an Apply and a live brightness change reach the keyboard as memory writes only
        // when its firmware is supported.
        Model().Profiles().Current().SetState(state_byte::kEffect, 11);
        Model().Apply(true);
        Model().Lighting().SetBrightness(1);
        EXPECT_EQ(Sets(*keyboard, protocol::Feature::Memory).empty(), !c.supported);
        // Each case unplugs, so the next keyboard attaches to a closed model.
        ASSERT_TRUE(controller.Unplug(*keyboard));
        services.Drain();
        EXPECT_FALSE(Model().IsOpen());
    }
}

TEST_F(Vq31ModelTest, AttachReadsTheDescriptionAndTheVq31Blocks)
{
    ASSERT_TRUE(Keyboard().SetMemory(MemoryOf(ModelProfile::Factory(kVq31Description, 0))));
    Create();
    Plug(q2);
    ASSERT_TRUE(Model().Link().DescriptionValid());
    EXPECT_EQ(Model().Link().Matrix().rows, 8);
    EXPECT_EQ(Model().Link().Matrix().columns, 11);
    const auto snapshots = Reports(Keyboard(), LoggedReport::Kind::GetFeature, protocol::Feature::LedSnapshot);
    ASSERT_FALSE(snapshots.empty());
    // 1 + 8 * 11 * 3 + 8 = 273 bytes for the 8-row, 11-column matrix.
    EXPECT_EQ(snapshots[0].size(), 1u + 8 * 11 * 3 + 8) << "id, three planes of 8 x 11, the trailer";

    // Expected reads: 27, 74 and 178 bytes at 0x0000, 0x0100 and 0x0200.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {{0x0000, 27}, {0x0100, 74}, {0x0200, 178}};
    // The 798 bytes of three 266-byte maps are read in 256-byte pieces: 0x0300, 0x0400 and 0x0500
    // take 256 each and 0x0600 the last 30.
    for (std::uint16_t at = 0; at < 798; at += 256) {
        expected.emplace_back(0x0300 + at, std::min<std::uint16_t>(256, 798 - at));
    }
    // Then one 256-byte key action block per key, 88 keys, from 0x0700 on.
    for (std::uint16_t key = 0; key < 88; ++key) {
        expected.emplace_back(0x0700 + 256 * key, 256);
    }
    EXPECT_EQ(Transfers(Keyboard(), protocol::Feature::MemoryReadRequest), expected);
    EXPECT_TRUE(Sets(Keyboard(), protocol::Feature::Memory).empty()) << "the factory blocks stand as they are";
}

TEST_F(Vq31ModelTest, EveryBlockIsValidatedOverTheVq31Sizes)
{
    using emulator::MemoryBlock;
    const struct
    {
        MemoryBlock block;
        std::size_t index;
    } cases[] = {{MemoryBlock::State, 0},     {MemoryBlock::Palette, 0},   {MemoryBlock::CustomKeys, 0},
                 {MemoryBlock::ColourMap, 0}, {MemoryBlock::ColourMap, 2}, {MemoryBlock::KeyAction, 0},
                 {MemoryBlock::KeyAction, 87}};
    for (const auto& c : cases) {
        // block * 100 + index keeps the trace distinct, e.g. the last key action block shows as
        // its block number times 100 plus 87.
        SCOPED_TRACE(static_cast<int>(c.block) * 100 + static_cast<int>(c.index));
        ASSERT_TRUE(Keyboard().SetMemory(MemoryOf(ModelProfile::Factory(kVq31Description, 0))));
        // Corrupts one block's checksum before the fresh models attach; attach must rewrite it
        // from profile 0 and leave every checksum in the image valid.
        Keyboard().CorruptChecksum(c.block, c.index);
        Create();
        Keyboard().ClearLog();
        Plug(q2);
        ASSERT_TRUE(Contains(Commands(Keyboard()), 2)) << "a bad block is rewritten";
        EXPECT_EQ(Memory(Keyboard()), MemoryOf(*Model().Profiles().Profile(0)));
        EXPECT_TRUE(ImageChecksumsValid(kVq31Description, Model().Profiles().Profile(0)->Image()));
        ASSERT_TRUE(controller.Unplug(Keyboard()));
        services.Drain();
    }
}

// ---- Writing and painting
// ----------------------------------------------------------------------------------------------

TEST_F(Vq31ModelTest, ApplyWritesTheChangedVq31BlocksInOrder)
{
    AttachInStep(q2);
    ModelProfile& current = Model().Profiles().Current();
    // One edit in each kind of block: state, palette, the custom key entry of key 87 (16 bits per
    // key, at byte 2 * 87), map 0 at key 87, map 2 at key 0 and key 87's action record.
    current.SetState(state_byte::kEffect, 9);
    current.SetPaletteColour(2, 7, core::MakeColour(9, 9, 9));
    core::WriteU16(current.CustomKeyBlock(), 2 * 87, 0x0004);
    current.SetMapColour(0, 87, core::MakeColour(0, 0, 1));
    current.SetMapColour(2, 0, core::MakeColour(0, 0, 1));
    ButtonRecord record = *current.KeyRecord(87);
    KeyAction action = record.Action();
    action.SetRepeat(3);
    record.SetAction(action);
    current.SetKeyRecord(87, record);
    Model().Apply(true);

    // Only changed blocks are written, in address order and in 256-byte chunks from each block's
    // start: map 0 takes 0x0300 and 0x0400 because 266 bytes need two chunks, map 2 starts at
    // 0x0300 + 532, and untouched map 1 is skipped.
    EXPECT_EQ(WrittenAddresses(Keyboard()),
              (std::vector<std::uint16_t>{0x0000, 0x0100, 0x0200, 0x0300, 0x0300 + 256, 0x0300 + 2 * 266,
                                          0x0300 + 2 * 266 + 256, 0x0700 + 87 * 256}));
    EXPECT_EQ(Memory(Keyboard()), MemoryOf(Model().Profiles().Current()));
    // The custom-keys block at 0x0200 carries its checksum after 176 data bytes.
    EXPECT_TRUE(core::HasValidChecksum16(kVq31ChecksumStart, core::Bytes(Keyboard().Memory()).subspan(0x0200), 176));
    // Apply also saves the profile to Default1.Q2.
    const auto file = ProfileStore::ReadProfileFile(kVq31Description, folder.Path() / "Default1.Q2");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, Model().Profiles().Current());
}

TEST_F(Vq31ModelTest, PaintingAKeyWritesItsColourAtRowTimesElevenPlusColumn)
{
    const struct
    {
        int matrixCode; // code = column x 8 + row
        std::size_t cell;
    } cases[] = {{0, 0}, {10, 23}, {15, 78}, {29, 58}, {56, 7}, {87, 87}};
    AttachInStep(q2);
    const core::Colour paint = Model().Profiles().Current().PaletteColour(2, 7);
    // Counts the non-zero channels of the paint colour, which is how many bytes of a black map one
    // painted cell turns non-zero.
    const auto channels = (core::RedOf(paint) != 0) + (core::GreenOf(paint) != 0) + (core::BlueOf(paint) != 0);
    ASSERT_GT(channels, 0);
    int map = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrixCode);
        const int keyId = KeyAtMatrixCode(c.matrixCode);
        ASSERT_GE(keyId, 0);
        // Cycles the map 1, 2, 0, 1, 2, 0 so every map is painted at least once.
        map = (map + 1) % 3;
        Model().Lighting().ChooseUserMap(map);
        Keyboard().ClearLog();
        Model().Lighting().ClickKey(keyId, false);

        const auto live = Sets(Keyboard(), protocol::Feature::LiveColourMap);
        ASSERT_EQ(live.size(), 1u);
        ASSERT_EQ(live[0].size(), 1u + 266);
        // In the live report the two bytes after the 264 colour bytes carry the map's index, not a
        // checksum.
        EXPECT_EQ(core::ReadU16(live[0], 1 + 264), map) << "the map's index where its checksum goes";
        EXPECT_EQ(live[0][1 + c.cell], core::RedOf(paint));
        EXPECT_EQ(live[0][1 + 88 + c.cell], core::GreenOf(paint));
        EXPECT_EQ(live[0][1 + 176 + c.cell], core::BlueOf(paint));
        EXPECT_EQ(std::count_if(live[0].begin() + 1, live[0].begin() + 1 + 264, [](std::uint8_t v) { return v != 0; }),
                  channels)
            << "only that cell";

        Model().Apply(true);
        // Map N sits at 0x0300 + 266 * N in memory, with red, green and blue planes at offsets 0,
        // 88 and 176 from it.
        const std::size_t at = 0x0300 + 266 * static_cast<std::size_t>(map);
        EXPECT_EQ(Keyboard().Memory()[at + c.cell], core::RedOf(paint));
        EXPECT_EQ(Keyboard().Memory()[at + 88 + c.cell], core::GreenOf(paint));
        EXPECT_EQ(Keyboard().Memory()[at + 176 + c.cell], core::BlueOf(paint));
        EXPECT_TRUE(core::HasValidChecksum16(kVq31ChecksumStart, core::Bytes(Keyboard().Memory()).subspan(at), 264));
        // Black again for the next case.
        Model().Lighting().ClickKey(keyId, false);
        Model().Apply(true);
    }
}

TEST_F(Vq31ModelTest, OnlyTheVq31GridAndItsThreeMapsHoldColours)
{
    AttachInStep(q2);
    const core::Bytes keyMap = Model().Link().KeyMap();
    // Only keys with a non-zero key map entry have a colour.
    for (int keyId = 0; keyId < kKeyIdCount; ++keyId) {
        EXPECT_EQ(Model().Lighting().KeyColour(0, keyId).has_value(), keyMap[static_cast<std::size_t>(keyId)] != 0)
            << keyId;
    }
    // Map index 3 neither reads nor sets colours, since the VQ31 has three maps.
    EXPECT_FALSE(Model().Lighting().KeyColour(3, KeyAtMatrixCode(0)).has_value()) << "three maps only";
    EXPECT_FALSE(Model().Lighting().SetKeyColour(3, KeyAtMatrixCode(0), 0xFFFFFF));
    Model().Lighting().ChooseUserMap(2);
    Keyboard().ClearLog();
    // Choosing map 3 is ignored: the user map stays 2 and no report goes to the keyboard.
    Model().Lighting().ChooseUserMap(3);
    EXPECT_EQ(Model().Profiles().Current().State(state_byte::kUserMap), 2);
    EXPECT_TRUE(Keyboard().Log().empty());
}

TEST_F(Vq31ModelTest, OnlyTwoKeysSetLiveFlags)
{
    AttachInStep(q2);
    Model().Lighting().ChooseUserMap(1);
    const core::Bytes keyMap = Model().Link().KeyMap();
    std::uint8_t expected = 0;
    for (int keyId = 0; keyId < kKeyIdCount; ++keyId) {
        const std::uint8_t value = keyMap[static_cast<std::size_t>(keyId)];
        if (value == 0) {
            continue;
        }
        SCOPED_TRACE(keyId);
        // Key map entries are matrix code + 1, so the entry 5 (matrix code 4) adds 0x02 and the
        // entry 2 (matrix code 1) adds 0x08; every other key adds nothing, and the flags add up to
        // 0x0A.
        expected = static_cast<std::uint8_t>(expected | (value == 5 ? 0x02 : value == 2 ? 0x08 : 0));
        Keyboard().ClearLog();
        Model().Lighting().ClickKey(keyId, false);
        // After each click the model's flags and the last ones the keyboard received must agree.
        ASSERT_EQ(Model().Link().LiveFlags(), expected);
        EXPECT_EQ(Keyboard().LastLiveFlags(), expected);
    }
    EXPECT_EQ(expected, 0x0A);
}

TEST_F(Vq31ModelTest, SideLightSettingsAreKeptAndSentButNotEdited)
{
    AttachInStep(q2);
    ModelProfile& current = Model().Profiles().Current();
    const std::vector<std::uint8_t> before(current.StateBlock().begin(), current.StateBlock().end());
    const std::vector<std::uint8_t> palettes(current.PaletteBlock().begin(), current.PaletteBlock().end());
    // Every side-light setter leaves both the state block and the palette block as they were and
    // sends nothing.
    Model().Lighting().ChooseSideEffect(3);
    Model().Lighting().ChooseSideColour(2);
    Model().Lighting().SetSideBrightness(1);
    Model().Lighting().SetSideSpeed(0);
    Model().Lighting().SetSidePanelColour(core::MakeColour(1, 2, 3));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), current.StateBlock().begin()));
    EXPECT_TRUE(std::equal(palettes.begin(), palettes.end(), current.PaletteBlock().begin()));
    EXPECT_TRUE(Commands(Keyboard()).empty());

    // A live state send still carries state bytes 16 to 19 just as they were before.
    Model().Lighting().SetBrightness(2);
    const auto states = Sets(Keyboard(), protocol::Feature::LiveState);
    ASSERT_EQ(states.size(), 1u);
    for (std::size_t byte = 16; byte <= 19; ++byte) {
        EXPECT_EQ(states[0][1 + byte], before[byte]) << byte;
    }
}

// ---- The keyboard picture
// ---------------------------------------------------------------------------------------------

TEST_F(Vq31ModelTest, ThePictureShowsKeysAtTheVq31OpacitiesAndThreeIndicators)
{
    AttachInStep(q2);
    const struct
    {
        int brightness;
        int opacity;
    } opacities[] = {{0, 0}, {1, 45}, {2, 70}, {3, 95}, {4, 120}, {5, 120}};
    for (const auto& c : opacities) {
        SCOPED_TRACE(c.brightness);
        Model().Lighting().SetBrightness(c.brightness);
        const std::vector<std::uint8_t> snapshot = Keyboard().LedSnapshot();
        std::size_t keys = 0;
        for (const LedPaint& paint : Model().Preview().CurrentLedPicture()) {
            const int keyId = KeyIdOf(paint.element);
            if (keyId < 0) {
                continue;
            }
            ++keys;
            // Key map entry minus one gives the matrix code, and code % 8 is the row, code / 8 the
            // column, so the cell is row * 11 + column, as in the painting test.
            const int code = Model().Link().KeyMap()[static_cast<std::size_t>(keyId)] - 1;
            const std::size_t cell = static_cast<std::size_t>((code % 8) * 11 + code / 8);
            EXPECT_EQ(paint.colour, core::MakeColour(snapshot[cell], snapshot[88 + cell], snapshot[176 + cell]));
            EXPECT_EQ(paint.opacity, c.opacity);
        }
        // Each of the 88 keys appears once; elements without a key id are indicators.
        EXPECT_EQ(keys, 88u);
    }

    const core::Colour lit = core::MakeColour(0xA6, 0xCA, 0xF0);
    struct Indicators
    {
        std::array<std::uint8_t, 5> bytes;
        core::Colour caps;
        core::Colour win;
        core::Colour backlight;
    };
    // The five indicator bytes: the first lights caps lock, the second win lock and the fourth the
    // backlight, while the third and fifth light none of the three shown.
    const Indicators cases[] = {
        {{1, 0, 0, 0, 0}, lit, 0, 0},
        {{0, 1, 0, 0, 0}, 0, lit, 0},
        {{0, 0, 1, 0, 1}, 0, 0, 0},
        {{0, 0, 0, 1, 0}, 0, 0, lit},
    };
    for (const Indicators& c : cases) {
        Keyboard().SetIndicators(c.bytes);
        Model().Lighting().SetBrightness(3);
        std::vector<std::pair<std::string, core::Colour>> shown;
        for (const LedPaint& paint : Model().Preview().CurrentLedPicture()) {
            if (KeyIdOf(paint.element) < 0) {
                shown.emplace_back(paint.element, paint.colour);
                EXPECT_EQ(paint.opacity, 120);
            }
        }
        // Exactly three indicators appear, always in this order, whether lit or not.
        EXPECT_EQ(shown,
                  (std::vector<std::pair<std::string, core::Colour>>{
                      {"STATE_LED_CAPS_LOCK", c.caps}, {"STATE_LED_WIN_LOCK", c.win}, {"STATE_LED_BTL", c.backlight}}));
    }
}

// ---- What the VQ31 does differently --------------------------------------------------------------------------------

TEST_F(Vq31ModelTest, AfterDiscardingLiveEditsTheVq31ReadsTheKeyboardBack)
{
    struct Case
    {
        const char* what;
        ModelKind kind;
        bool exiting;
        std::function<void(SoftwareKeyboard&)> meanwhile;
        bool reads;
        bool writes;
    };
    // Read-back after a discard happens only on the VQ31, only when not exiting and only after the
    // keyboard acknowledges command 35; bad memory found by the read-back is rewritten.
    const Case cases[] = {
        {"VQ31", ModelKind::Vq31, false, [](SoftwareKeyboard&) {}, true, false},
        {"VQ31 exiting", ModelKind::Vq31, true, [](SoftwareKeyboard&) {}, false, false},
        {"VQ31, discard not acknowledged", ModelKind::Vq31, false,
         [](SoftwareKeyboard& keyboard) { keyboard.SetSilentCommand(35); }, false, false},
        {"VQ31, memory gone bad", ModelKind::Vq31, false,
         [](SoftwareKeyboard& keyboard) { keyboard.CorruptChecksum(emulator::MemoryBlock::ColourMap, 1); }, true, true},
        {"VQ47", ModelKind::Vq47, false, [](SoftwareKeyboard&) {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board& board = c.kind == ModelKind::Vq31 ? q2 : fenwarde;
        // A fresh keyboard per case drops the corruption or silent command of the previous one.
        board.keyboard = std::make_shared<SoftwareKeyboard>(c.kind);
        Create(c.kind == ModelKind::Vq47);
        AttachInStep(board);
        // A live edit that the discard must undo.
        board.model->Lighting().ChooseKeyEffect(10);
        c.meanwhile(*board.keyboard);
        board.keyboard->ClearLog();
        board.model->Restore(c.exiting);

        const auto commands = Commands(*board.keyboard);
        ASSERT_FALSE(commands.empty());
        // The discard command comes first, before any read.
        EXPECT_EQ(commands[0], 35);
        EXPECT_EQ(Sets(*board.keyboard, protocol::Feature::MemoryReadRequest).empty(), !c.reads);
        EXPECT_EQ(Contains(commands, 2), c.writes);
        if (c.writes) {
            EXPECT_EQ(Memory(*board.keyboard), MemoryOf(*board.model->Profiles().Profile(0)));
        }
        if (!c.exiting) {
            // 5 is the factory profile's effect value, which the undone edit had changed.
            EXPECT_EQ(board.model->Profiles().Profile(0)->State(state_byte::kEffect), 5) << "the edit is gone";
        }
        // The discard must leave no user interface lock held, read-back or not.
        EXPECT_EQ(services.LockCount(), 0);
        ASSERT_TRUE(controller.Unplug(*board.keyboard));
        services.Drain();
    }
}

TEST_F(Vq31ModelTest, TheReadBackAdoptsWhatTheKeyboardHolds)
{
    AttachInStep(q2);
    Model().Lighting().SetBrightness(1);
    // Changed on the keyboard without a word to the program.
    ModelProfile theirs = ModelProfile::Factory(kVq31Description, 0);
    // The changed blocks need fresh checksums, or the read-back would treat them as bad and
    // rewrite them instead of adopting them.
    theirs.SetState(state_byte::kEffectSpeed, 4);
    theirs.SetPaletteColour(0, 3, core::MakeColour(7, 8, 9));
    theirs.UpdateBlockChecksums();
    ASSERT_TRUE(Keyboard().SetMemory(MemoryOf(theirs)));
    // The discard's read-back takes the keyboard's blocks into profile 0 and saves them to
    // Default1.Q2.
    Model().Restore(false);
    EXPECT_EQ(Model().Profiles().Profile(0)->State(state_byte::kEffectSpeed), 4);
    EXPECT_EQ(Model().Profiles().Profile(0)->PaletteColour(0, 3), core::MakeColour(7, 8, 9));
    const auto file = ProfileStore::ReadProfileFile(kVq31Description, folder.Path() / "Default1.Q2");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->State(state_byte::kEffectSpeed), 4);
}

TEST_F(Vq31ModelTest, TheVq31PreviewTimerOutlivesADetachAndShowsNothingWithoutAKeyboard)
{
    for (ModelKind kind : {ModelKind::Vq31, ModelKind::Vq47}) {
        SCOPED_TRACE(kind == ModelKind::Vq31 ? "VQ31" : "VQ47");
        Board& board = kind == ModelKind::Vq31 ? q2 : fenwarde;
        Create(kind == ModelKind::Vq47);
        // The services see only this board's model, while the controller keeps the table from
        // Create.
        services.SetModels({board.model.get()});
        AttachInStep(board);
        board.model->SelectPage(1);
        ASSERT_TRUE(board.model->Preview().Active());
        ASSERT_TRUE(controller.Unplug(*board.keyboard));
        services.Drain();
        EXPECT_FALSE(board.model->Link().DescriptionValid());
        // After a detach the VQ31's preview timer keeps running and the VQ47's stops, but neither
        // paints without a description.
        EXPECT_EQ(board.model->Preview().Active(), kind == ModelKind::Vq31);
        const int paints = board.view.paints;
        RunFor(milliseconds(200));
        EXPECT_EQ(board.view.paints, paints) << "no description, no picture";

        // Back again: the VQ31's preview runs on by itself.
        board.keyboard->ClearLog();
        Plug(board);
        // Cleared again after the attach so only snapshot reads made later by the running preview
        // count.
        board.keyboard->ClearLog();
        // The VQ31 reads LED snapshots within 120 ms without a new page selection; the VQ47 does
        // not.
        RunFor(milliseconds(120));
        EXPECT_EQ(Reports(*board.keyboard, LoggedReport::Kind::GetFeature, protocol::Feature::LedSnapshot).empty(),
                  kind != ModelKind::Vq31);
        ASSERT_TRUE(controller.Unplug(*board.keyboard));
        services.Drain();
    }
}

// ---- Both models at once
// ----------------------------------------------------------------------------------------------

TEST_F(Vq31ModelTest, BothModelsAttachedKeepTheirOwnStateAndApplyFromTheirOwnProfile)
{
    ASSERT_TRUE(q2.keyboard->SetMemory(MemoryOf(ModelProfile::Factory(kVq31Description, 0))));
    ASSERT_TRUE(fenwarde.keyboard->SetMemory(MemoryOf(ModelProfile::Factory(kVq47Description, 0))));
    Create(true);
    Plug(q2);
    Plug(fenwarde);
    ASSERT_TRUE(q2.model->IsOpen());
    ASSERT_TRUE(fenwarde.model->IsOpen());
    EXPECT_EQ(q2.model->HidDevice(), controller.DeviceOf(*q2.keyboard));
    EXPECT_EQ(fenwarde.model->HidDevice(), controller.DeviceOf(*fenwarde.keyboard));
    // Each model reads its own matrix: 11 columns on the VQ31, 13 on the VQ47.
    EXPECT_EQ(q2.model->Link().Matrix().columns, 11);
    EXPECT_EQ(fenwarde.model->Link().Matrix().columns, 13);

    q2.model->SelectProfile(2);
    q2.model->Lighting().ChooseKeyEffect(3);
    q2.model->Lighting().ChooseUserMap(2);
    q2.model->Lighting().ClickKey(KeyAtMatrixCode(29), false);
    fenwarde.model->SelectProfile(4);
    fenwarde.model->Lighting().ChooseKeyEffect(9);
    EXPECT_EQ(q2.model->Profiles().Current().State(state_byte::kEffect), 3);
    EXPECT_EQ(fenwarde.model->Profiles().Current().State(state_byte::kEffect), 9);
    // Byte 8 of the live image, and of memory after Apply, holds the effect value each model
    // chose.
    EXPECT_EQ(q2.keyboard->LiveImage()[8], 3) << "each keyboard shows its own edits";
    EXPECT_EQ(fenwarde.keyboard->LiveImage()[8], 9);

    q2.keyboard->ClearLog();
    fenwarde.keyboard->ClearLog();
    q2.model->Apply(true);
    // The VQ31's Apply sends nothing to the VQ47 keyboard.
    EXPECT_TRUE(fenwarde.keyboard->Log().empty()) << "one model's Apply does not reach the other keyboard";
    EXPECT_EQ(Memory(*q2.keyboard), MemoryOf(*q2.model->Profiles().Profile(2)));
    fenwarde.model->Apply(true);
    EXPECT_EQ(Memory(*fenwarde.keyboard), MemoryOf(*fenwarde.model->Profiles().Profile(4)));
    EXPECT_EQ(Memory(*q2.keyboard), MemoryOf(*q2.model->Profiles().Profile(2))) << "untouched by the second Apply";
    EXPECT_EQ(q2.keyboard->Memory()[8], 3);
    EXPECT_EQ(fenwarde.keyboard->Memory()[8], 9);

    EXPECT_EQ(q2.model->ActiveProfile(), 2);
    EXPECT_EQ(fenwarde.model->ActiveProfile(), 4);
    const auto settings = [&](const char* name) {
        const auto text = core::ReadWholeFile(folder.Path() / name);
        return text ? std::string(text->begin(), text->end()) : std::string();
    };
    // Each model keeps its own ini file and profile files: active profile 2 is Default3.Q2, active
    // profile 4 is Default5.NFW.
    EXPECT_NE(settings("config_Q2.ini").find("ActiveProfile=2"), std::string::npos);
    EXPECT_NE(settings("config_NFW.ini").find("ActiveProfile=4"), std::string::npos);
    const auto q2File = ProfileStore::ReadProfileFile(kVq31Description, folder.Path() / "Default3.Q2");
    const auto nfwFile = ProfileStore::ReadProfileFile(kVq47Description, folder.Path() / "Default5.NFW");
    ASSERT_TRUE(q2File.has_value());
    ASSERT_TRUE(nfwFile.has_value());
    EXPECT_EQ(q2File->State(state_byte::kEffect), 3);
    EXPECT_EQ(nfwFile->State(state_byte::kEffect), 9);

    // Each keyboard's reports reach its own model.
    fenwarde.keyboard->PressLaunchKey(0x0102);
    q2.keyboard->PressLaunchKey(0x0304);
    services.Drain();
    ASSERT_EQ(services.Posted().size(), 2u);
    // 0x0102 becomes 0x02 + 1 * 256 + 0x01 * 65536; the middle term is 1 for the VQ47's press and
    // 0 for the VQ31's, matching their positions in the model table, and the posts keep the order
    // of the presses.
    EXPECT_EQ(services.Posted()[0].wParam, 0x02u + 1 * 256 + 0x01u * 65536);
    EXPECT_EQ(services.Posted()[1].wParam, 0x04u + 0 * 256 + 0x03u * 65536);

    // One going leaves the other as it was.
    ASSERT_TRUE(controller.Unplug(*q2.keyboard));
    services.Drain();
    EXPECT_FALSE(q2.model->IsOpen());
    EXPECT_TRUE(fenwarde.model->IsOpen());
    EXPECT_TRUE(fenwarde.model->Link().DescriptionValid());
}

} // namespace
} // namespace device
