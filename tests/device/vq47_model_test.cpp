/*
 * Exercises one keyboard model against an emulated controller and a software keyboard whose
 * settings memory, failures and timing each test controls. Each test builds the model through the
 * bench fixture, attaches the keyboard at once or in step, and drives the model's lighting,
 * performance, profile and preview interfaces. It then checks the reports the keyboard logged, the
 * keyboard's memory image, the saved profile files and the fake desktop services. The fixture
 * helpers turn the keyboard's log into command numbers, per-feature report lists, written
 * addresses and a coarse report sequence, so the checks read what actually crossed the emulated
 * link. Layout assertions rest on the block addresses and sizes in the shared memory description.
 */
#include "tests/support/fake_device_services.h"
#include "tests/support/model_bench.h"
#include "tests/support/recording_model_view.h"
#include "tests/support/report_log.h"
#include "tests/support/temp_folder.h"

#include "core/checksum.h"
#include "core/file_io.h"
#include "device/model/keyboard_model.h"
#include "device/model/performance.h"
#include "device/protocol.h"
#include "device/vq47/class_device_vq47.h"
#include "device/vq47/vq47_description.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <vector>

namespace device {
namespace {

using emulator::LoggedReport;
using emulator::SoftwareKeyboard;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Where the VQ47's blocks lie in its settings memory and in its profile record.
using Block = fwtest::BlockAt;
// Block 0 of the memory description is the state block (27 bytes at 0x0000) and block 1 is the
// palettes (74 bytes at 0x0100). The tests compare memory slices through these two references, so
// they depend on that order.
constexpr const Block& kState = fwtest::kVq47Memory.blocks[0];
constexpr const Block& kPalettes = fwtest::kVq47Memory.blocks[1];
using fwtest::MemoryOf;

// Copies the block's size bytes, starting at its address, out of a whole memory image. No bounds
// are checked, so the image must be at least address + size long. For the palettes block that is
// bytes 0x0100 to 0x0149.
std::vector<std::uint8_t> BlockOf(core::Bytes memory, const Block& block)
{
    return {memory.begin() + block.address, memory.begin() + block.address + static_cast<std::ptrdiff_t>(block.size)};
}

// Takes the same slice from a profile record instead of from memory. In a record a block sits at
// its recordOffset rather than at its memory address, so a saved file and the keyboard memory can
// be compared block by block.
std::vector<std::uint8_t> RecordBlockOf(const ModelProfile& profile, const Block& block)
{
    const auto from = profile.Bytes().begin() + static_cast<std::ptrdiff_t>(block.recordOffset);
    return {from, from + static_cast<std::ptrdiff_t>(block.size)};
}

using RecordingView = fake::RecordingModelView;

// One VQ47 model object with its own configuration folder, an emulated controller and one software keyboard,
// wired as the main window wires them.
class Vq47ModelTest : public testing::Test, protected fwtest::ModelBench
{
protected:
    // The bench is built for this model kind only. Tests call Create or Attach themselves, so
    // keyboard memory, profile files or the settings file can be prepared before the model reads
    // them.
    Vq47ModelTest() : ModelBench(ModelKind::Vq47) {}

    // Each helper builds a fresh ReportLog over the keyboard's current log, so it sees every
    // report since the last ClearLog. Clearing the log first is how a test isolates the traffic of
    // one step.
    std::vector<std::uint8_t> Commands() const { return fwtest::ReportLog(*keyboard).Commands(); }
    std::vector<std::vector<std::uint8_t>> Reports(LoggedReport::Kind type, protocol::Feature id) const
    {
        return fwtest::ReportLog(*keyboard).Of(type, protocol::Id(id));
    }
    std::vector<std::vector<std::uint8_t>> Sets(protocol::Feature id) const
    {
        return fwtest::ReportLog(*keyboard).Sets(id);
    }
    // The address of every memory chunk written, in order.
    std::vector<std::uint16_t> WrittenAddresses() const { return fwtest::ReportLog(*keyboard).WrittenAddresses(); }
    // The kinds of report in the log: 'O' command (with its number), 'S' set feature, 'G' get feature.
    std::vector<std::pair<char, int>> Sequence() const { return fwtest::ReportLog(*keyboard).Sequence(); }
};

// ---- Attach -----------------------------------------------------------------------------------------------------

TEST_F(Vq47ModelTest, AttachGreetsReadsTheDescriptionAndTheWholeMemory)
{
    // Memory built from the factory profile carries valid checksums and filled key actions, so the
    // attach only reads it and the command list below holds no write.
    ASSERT_TRUE(keyboard->SetMemory(MemoryOf(ModelProfile::Factory(kVq47Description, 0))));
    Create();
    // Clearing after Create leaves only the attach's own reports in the log.
    keyboard->ClearLog();
    Attach();

    // The attach greets twice with command 1, sends 35 and ends with 1; no command 2 appears
    // because nothing is written.
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{1, 1, 35, 1}));
    const auto gets = Sequence();
    // The description: 16, then the key map, the LED snapshot and the second map.
    const std::vector<std::pair<char, int>> description = {{'G', 16}, {'G', 17}, {'G', 19}, {'G', 18}};
    // std::search needs the four gets as one contiguous run: other reports may come before or
    // after them, but none between.
    EXPECT_TRUE(std::search(gets.begin(), gets.end(), description.begin(), description.end()) != gets.end());

    std::vector<std::pair<std::uint16_t, std::uint16_t>> requests;
    for (const auto& report : Sets(protocol::Feature::MemoryReadRequest)) {
        // A read request carries the address in bytes 1–2 and the length in bytes 3–4.
        requests.emplace_back(core::ReadU16(report, 1), core::ReadU16(report, 3));
    }
    // Worked layout: state 27 bytes at 0x0000, palettes 74 at 0x0100, 210 bytes at 0x0200. Then
    // come five colour maps of 314 bytes, 1570 in all, from 0x0300 and read in 256-byte requests:
    // six full ones cover 1536 bytes and a seventh asks for the last 34.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {{0x0000, 27}, {0x0100, 74}, {0x0200, 210}};
    for (int chunk = 0; chunk < 6; ++chunk) {
        expected.emplace_back(0x0300 + 256 * chunk, 256);
    }
    expected.emplace_back(0x0300 + 6 * 256, 1570 - 6 * 256);
    // Each of the 104 key-action entries is 256 bytes and read in one request, starting at 0x0A00.
    for (int key = 0; key < 104; ++key) {
        expected.emplace_back(0x0A00 + 256 * key, 256);
    }
    EXPECT_EQ(requests, expected);
    // Valid memory is only read: no Memory set report means no chunk was written.
    EXPECT_TRUE(Sets(protocol::Feature::Memory).empty());
    EXPECT_TRUE(model->DataLoaded());
    EXPECT_TRUE(model->Link().DescriptionValid());
    EXPECT_FALSE(model->HardwareFault());
    // 8 rows by 13 columns gives the 104 key positions whose entries were read above.
    EXPECT_EQ(model->Link().Matrix().rows, 8);
    EXPECT_EQ(model->Link().Matrix().columns, 13);
}

TEST_F(Vq47ModelTest, AKeyboardWithValidMemoryIsAdoptedIntoTheActiveProfileAndSaved)
{
    ModelProfile mine = ModelProfile::Factory(kVq47Description, 0);
    // A non-factory effect and palette colour make adoption visible, because they can only reach
    // profile 0 by being read from the keyboard.
    mine.SetState(state_byte::kEffect, 13);
    mine.SetPaletteColour(0, 2, core::MakeColour(1, 2, 3));
    // Checksums are recomputed after the edits so the memory passes as valid and is adopted rather
    // than rewritten.
    mine.UpdateBlockChecksums();
    ASSERT_TRUE(keyboard->SetMemory(MemoryOf(mine)));
    Attach();

    EXPECT_EQ(model->Profiles().Profile(0)->State(state_byte::kEffect), 13);
    EXPECT_EQ(model->Profiles().Profile(0)->PaletteColour(0, 2), core::MakeColour(1, 2, 3));
    const auto commands = Commands();
    // Command 2 is the one a later test silences to refuse the begin-write, so its absence shows
    // no write started.
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), 2) == commands.end()) << "nothing is written";
    const auto file = ProfileStore::ReadProfileFile(kVq47Description, model->Profiles().ProfileFileName(0));
    ASSERT_TRUE(file.has_value());
    // The saved file must hold the keyboard's bytes for both blocks, checksums included, at their
    // record offsets.
    EXPECT_EQ(RecordBlockOf(*file, kState), BlockOf(keyboard->Memory(), kState));
    EXPECT_EQ(RecordBlockOf(*file, kPalettes), BlockOf(keyboard->Memory(), kPalettes));
}

TEST_F(Vq47ModelTest, AKeyboardWithABadChecksumIsRewrittenFromTheActiveProfile)
{
    using emulator::MemoryBlock;
    // One case per memory block kind. The index picks the entry within blocks that repeat, such as
    // colour map 3 or key action 77, so a corrupt checksum anywhere forces the rewrite.
    const struct
    {
        MemoryBlock block;
        std::size_t index;
    } cases[] = {{MemoryBlock::State, 0},
                 {MemoryBlock::Palette, 0},
                 {MemoryBlock::CustomKeys, 0},
                 {MemoryBlock::ColourMap, 3},
                 {MemoryBlock::KeyAction, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.block));
        // The active profile's file has its own palette; the keyboard has the factory's.
        Create();
        // A saved palette colour of (1, 2, 3) differs from the factory palette the keyboard holds.
        // The first palette byte therefore tells whether the rewrite came from the file or from
        // the keyboard.
        model->Profiles().Profile(0)->SetPaletteColour(0, 0, core::MakeColour(1, 2, 3));
        model->Profiles().Save(0);
        ASSERT_TRUE(keyboard->SetMemory(MemoryOf(ModelProfile::Factory(kVq47Description, 0))));
        keyboard->CorruptChecksum(c.block, c.index);
        // The second Create gives a model that loads the just-saved file before attaching to the
        // corrupted keyboard.
        Create();
        keyboard->ClearLog();
        Attach();
        const auto commands = Commands();
        ASSERT_TRUE(std::find(commands.begin(), commands.end(), 2) != commands.end());
        // Even after a rewrite, the attach's command list ends with 1.
        EXPECT_EQ(commands.back(), 1);
        // The keyboard holds the active profile's blocks again, all of them valid.
        EXPECT_EQ(std::vector<std::uint8_t>(keyboard->Memory().begin(), keyboard->Memory().end()),
                  MemoryOf(*model->Profiles().Profile(0)));
        EXPECT_TRUE(ImageChecksumsValid(kVq47Description, model->Profiles().Profile(0)->Image()));
        EXPECT_EQ(BlockOf(keyboard->Memory(), kPalettes)[0], 1) << "the profile's palette was written";
        // Unplugging and draining between cases leaves the next case to start from an unplugged
        // keyboard.
        controller.Unplug(*keyboard);
        services.Drain();
    }
}

TEST_F(Vq47ModelTest, ActionsTheMenuDoesNotKnowAreReplacedAndWrittenBack)
{
    // The software keyboard leaves the factory with empty key actions: every key becomes "Button off".
    Attach();
    const auto addresses = WrittenAddresses();
    // All 104 entries are rewritten, one 256-byte chunk each and in key order, from 0x0A00 up to
    // 0x0A00 + 103 × 256 = 0x7100.
    ASSERT_EQ(addresses.size(), 104u);
    EXPECT_EQ(addresses.front(), 0x0A00);
    EXPECT_EQ(addresses.back(), 0x0A00 + 103 * 256);
    // Key 5's entry starts at 0x0A00 + 5 × 256 = 0x0F00. Its first bytes are 7 and 77, the 77
    // being what the profile record reports as its name row. The checksum over the entry's first
    // 254 bytes must hold.
    const core::Bytes entry = core::Bytes(keyboard->Memory()).subspan(0x0A00 + 5 * 256, 256);
    EXPECT_EQ(entry[0], 7);
    EXPECT_EQ(entry[1], 77);
    EXPECT_TRUE(core::HasValidChecksum16(0x8BAE, entry, 254));
    EXPECT_EQ(model->Profiles().Profile(0)->KeyRecord(5)->Action().NameRow(), 77);
}

TEST_F(Vq47ModelTest, AMacroReadBackFromTheKeyboardIsHandedToTheMacroStore)
{
    ModelProfile mine = ModelProfile::Factory(kVq47Description, 0);
    // A macro action whose two key events share code 4 and differ only in their first flag. It is
    // copied into entry 9 so the attach finds a macro already on the keyboard.
    KeyAction macro(ActionKind::Macro, 7, 1, std::vector<MacroEvent>{KeyEvent(false, 0, 4), KeyEvent(true, 0, 4)});
    std::copy(macro.Bytes().begin(), macro.Bytes().end(), mine.KeyActionEntry(9).begin());
    mine.UpdateBlockChecksums();
    ASSERT_TRUE(keyboard->SetMemory(MemoryOf(mine)));
    // The hook renames the record it is handed. The final name check shows that key 9 in the
    // profile keeps the record as the store left it.
    services.onAdoptMacro = [](ButtonRecord& record) { record.SetName("Adopted"); };
    Attach();
    ASSERT_EQ(services.adoptedMacros.size(), 1u);
    EXPECT_EQ(services.adoptedMacros[0].Action(), macro);
    EXPECT_EQ(model->Profiles().Profile(0)->KeyRecord(9)->Name(), "Adopted");
    EXPECT_EQ(model->Profiles().Profile(0)->KeyRecord(9)->Action(), macro);
}

TEST_F(Vq47ModelTest, UnplugDuringAttachLeavesACleanState)
{
    // Cutting the link after 1, 3, 8, 40 or 200 transfers interrupts the attach at different
    // depths.
    for (int transfer : {1, 3, 8, 40, 200}) {
        SCOPED_TRACE(transfer);
        keyboard->UnplugDuringTransfer(transfer);
        // The model is created on the first pass only, so each later pass replugs into the model
        // the previous pass left behind.
        if (!model) {
            Create();
        }
        controller.Plug(keyboard);
        services.Drain();
        EXPECT_FALSE(model->IsOpen());
        EXPECT_FALSE(model->DataLoaded());
        EXPECT_FALSE(model->Link().DescriptionValid());
        // The aborted attach must leave no live flags, no open live update, a write depth of 0 and
        // no user-interface lock, otherwise the replug below would start from stale state.
        EXPECT_EQ(model->Link().LiveFlags(), 0);
        EXPECT_FALSE(model->Link().LiveActive());
        EXPECT_EQ(model->Link().WriteDepth(), 0);
        EXPECT_EQ(services.LockCount(), 0);
        // The next attach starts from scratch and works.
        controller.Plug(keyboard);
        services.Drain();
        EXPECT_TRUE(model->IsOpen());
        EXPECT_TRUE(model->DataLoaded());
        EXPECT_TRUE(model->Link().DescriptionValid());
        controller.Unplug(*keyboard);
        services.Drain();
    }
}

TEST_F(Vq47ModelTest, AttachGivesTheDesktopTheActiveProfilesRepeatForGood)
{
    // The repeat values are edited and saved before any keyboard is attached, so they reach the
    // desktop from profile 0's file during the attach.
    Create();
    model->Profiles().Profile(0)->SetRepeatDelay(3);
    model->Profiles().Profile(0)->SetRepeatRate(0);
    model->Profiles().Save(0);
    AttachInStep();
    ASSERT_FALSE(services.keyRepeat.Calls().empty());
    const auto& call = services.keyRepeat.Calls().back();
    // Delay setting 3 and rate setting 0 reach the desktop as {1000, 400}. permanent marks the
    // change as lasting, unlike the slider preview call checked in the cancel test.
    EXPECT_EQ(call.settings, (platform::KeyRepeatSettings{1000, 400}));
    EXPECT_TRUE(call.permanent);
}

TEST_F(Vq47ModelTest, AnUnsupportedKeyboardIsNeitherReadNorWritten)
{
    // 154 is one above the highest firmware version the model reports (153), so the keyboard is
    // treated as unsupported.
    keyboard->SetVersionNumber(154);
    Create();
    keyboard->ClearLog();
    Attach();
    // Not one report crosses the link, yet DataLoaded still reports true; the Apply and the live
    // edit below stay silent too.
    EXPECT_TRUE(keyboard->Log().empty());
    EXPECT_TRUE(model->DataLoaded());
    model->Apply(true);
    model->Lighting().SetBrightness(1);
    EXPECT_TRUE(keyboard->Log().empty());
}

TEST_F(Vq47ModelTest, TheDescriptionDecidesWhatIsRead)
{
    using Description = std::array<std::uint8_t, protocol::kDescriptionLength>;
    struct Case
    {
        const char* what;
        Description bytes;
        bool valid;
        bool fault;
        int rows;
        int columns;
    };
    // The keyboard's own second map is 1 x 8: a description that names another size makes the program ask for
    // a report length the keyboard refuses.
    const Case cases[] = {
        {"own geometry", {0, 0, 8, 13, 1, 8, 0x00}, true, false, 8, 13},
        // More rows than the keyboard can have are taken as 8 (what this keyboard answers for).
        {"clamped", {0, 0, 200, 13, 1, 8, 0x00}, true, false, 8, 13},
        {"too wide", {0, 0, 8, 40, 1, 8, 0x00}, false, false, 0, 0},
        {"no rows", {0, 0, 0, 13, 1, 8, 0x00}, false, false, 0, 0},
        {"no second columns", {0, 0, 8, 13, 1, 0, 0x00}, false, false, 0, 0},
        {"another second map", {0, 0, 8, 13, 1, 1, 0x00}, false, false, 0, 0},
        {"flags 0x81", {0, 0, 8, 13, 1, 8, 0x81}, true, false, 8, 13},
        {"flags 0x80", {0, 0, 8, 13, 1, 8, 0x80}, true, true, 8, 13},
    };
    // In each case, byte 2 is the rows, byte 3 the columns, bytes 4 and 5 the second map's size
    // (this keyboard's is 1 x 8) and byte 6 the flags. Only 0x80 without bit 0 gives a hardware
    // fault, and an invalid description leaves a 0 x 0 matrix.
    ASSERT_TRUE(keyboard->SetMemory(MemoryOf(ModelProfile::Factory(kVq47Description, 0))));
    Create();
    // The same model is replugged for each case, so every attach must reset what the previous
    // description set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keyboard->SetDescriptionAnswer(c.bytes);
        keyboard->ClearLog();
        controller.Plug(keyboard);
        services.Drain();
        EXPECT_EQ(model->Link().DescriptionValid(), c.valid);
        EXPECT_EQ(model->HardwareFault(), c.fault);
        EXPECT_EQ(model->Link().Matrix().rows, c.rows);
        EXPECT_EQ(model->Link().Matrix().columns, c.columns);
        if (!c.valid) {
            // An invalid description leaves an all-zero key map. No key id then reaches a matrix
            // cell, and KeyColour for key 40 gives nothing.
            const core::Bytes keyMap = model->Link().KeyMap();
            EXPECT_TRUE(std::all_of(keyMap.begin(), keyMap.end(), [](std::uint8_t v) { return v == 0; }))
                << "no key can be selected";
            EXPECT_FALSE(model->Lighting().KeyColour(0, 40).has_value());
        }
        // A keyboard with a hardware fault is neither read nor written.
        EXPECT_EQ(Sets(protocol::Feature::MemoryReadRequest).empty(), c.fault);
        keyboard->ClearLog();
        model->Lighting().SetBrightness(4);
        // A live edit asks for the LED snapshot only when the description is valid. An invalid
        // description still lets memory be read and written as long as there is no fault.
        EXPECT_EQ(Reports(LoggedReport::Kind::GetFeature, protocol::Feature::LedSnapshot).empty(), !c.valid)
            << "the preview needs a description";
        // The effect becomes one more than state byte 8, the effect byte in the handler cases, so
        // Apply always finds a changed block. If the byte were 255, the cast would wrap it to 0,
        // which still differs.
        model->Profiles().Current().SetState(state_byte::kEffect,
                                             static_cast<std::uint8_t>(model->Profiles().Current().State(8) + 1));
        model->Apply(true);
        // Apply writes unless the keyboard is faulty, whatever the description said.
        EXPECT_EQ(Sets(protocol::Feature::Memory).empty(), c.fault);
        controller.Unplug(*keyboard);
        services.Drain();
    }
}

TEST_F(Vq47ModelTest, AReadAnswerNamingAnotherAddressIsTakenAsIs)
{
    AttachInStep();
    // The emulator answers with address 0x1234 although 0x0100 was asked. The read still succeeds
    // with the palettes' bytes, so the answer's address field is not compared with the request.
    keyboard->SetMemoryAnswerAddress(0x1234);
    std::array<std::uint8_t, 74> palettes{};
    ASSERT_TRUE(model->Link().ReadMemory(0x0100, palettes.size(), palettes));
    EXPECT_EQ(std::vector<std::uint8_t>(palettes.begin(), palettes.end()), BlockOf(keyboard->Memory(), kPalettes));
}

// ---- Full write -------------------------------------------------------------------------------------------------

TEST_F(Vq47ModelTest, ApplyOfAnUnchangedProfileWritesNoBlock)
{
    AttachInStep();
    model->Apply(true);
    // Commands 1, 2, 7 and 1 frame the write even when no block differs. The per-block comparison
    // happens inside that frame, so no chunk goes out and no user-interface lock is left held.
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{1, 2, 7, 1}));
    EXPECT_TRUE(Sets(protocol::Feature::Memory).empty());
    EXPECT_EQ(services.LockCount(), 0);
}

TEST_F(Vq47ModelTest, ApplyWritesEveryChangedBlockInOrder)
{
    AttachInStep();
    ModelProfile& current = model->Profiles().Current();
    current.SetState(state_byte::kEffect, 9);
    current.SetPaletteColour(2, 7, core::MakeColour(9, 9, 9));
    // One 16-bit word at offset 2 × 4 = 8 is enough to make the custom-key block differ.
    core::WriteU16(current.CustomKeyBlock(), 2 * 4, 0x0004);
    current.SetMapColour(1, 3, core::MakeColour(0, 0, 1));
    current.SetMapColour(4, 3, core::MakeColour(0, 0, 1));
    // The key record is copied out, edited and set back with SetKeyRecord, because editing the
    // copy alone leaves the profile untouched.
    ButtonRecord record = *current.KeyRecord(100);
    KeyAction action = record.Action();
    action.SetRepeat(3);
    record.SetAction(action);
    current.SetKeyRecord(100, record);
    model->Apply(true);

    // Blocks go out in memory order: state, palettes, the 0x0200 block, then only the changed maps
    // 1 and 4, then key action 100. Each map's 314 bytes go in two chunks, so map 1 starts at
    // 0x043A and map 4 at 0x07E8, and key 100 is written at 0x0A00 + 100 × 256 = 0x6E00.
    EXPECT_EQ(WrittenAddresses(),
              (std::vector<std::uint16_t>{0x0000, 0x0100, 0x0200, 0x0300 + 314, 0x0300 + 314 + 256, 0x0300 + 4 * 314,
                                          0x0300 + 4 * 314 + 256, 0x0A00 + 100 * 256}));
    const auto commands = Commands();
    EXPECT_EQ(commands.front(), 1);
    EXPECT_EQ(commands[1], 2);
    EXPECT_EQ(commands[commands.size() - 2], 7);
    EXPECT_EQ(commands.back(), 1);
    // After the write the keyboard's whole image equals the profile's. The profile's block
    // checksums are valid without any explicit update here, so Apply recomputed them.
    EXPECT_EQ(std::vector<std::uint8_t>(keyboard->Memory().begin(), keyboard->Memory().end()),
              MemoryOf(model->Profiles().Current()));
    EXPECT_TRUE(ImageChecksumsValid(kVq47Description, model->Profiles().Current().Image()));
    // Writing makes what was written the keyboard's image: a second Apply writes nothing.
    keyboard->ClearLog();
    model->Apply(true);
    EXPECT_TRUE(Sets(protocol::Feature::Memory).empty());
}

TEST_F(Vq47ModelTest, MemoryChunksCarryAddressLengthAndData)
{
    AttachInStep();
    model->Profiles().Current().SetMapColour(2, 0, core::MakeColour(0x11, 0x22, 0x33));
    model->Apply(true);
    const auto chunks = Sets(protocol::Feature::Memory);
    // One changed map means two chunks. Each chunk report is 261 bytes, a 5-byte header plus 256
    // data bytes, even the second, whose length field says 58.
    ASSERT_EQ(chunks.size(), 2u);
    for (const auto& chunk : chunks) {
        EXPECT_EQ(chunk.size(), 261u);
    }
    // Bytes 1–2 hold the chunk address and bytes 3–4 its length: 256 then 314 − 256 = 58, from map
    // 2's start at 0x0300 + 628 = 0x0574.
    EXPECT_EQ(core::ReadU16(chunks[0], 1), 0x0300 + 2 * 314);
    EXPECT_EQ(core::ReadU16(chunks[0], 3), 256);
    EXPECT_EQ(core::ReadU16(chunks[1], 1), 0x0300 + 2 * 314 + 256);
    EXPECT_EQ(core::ReadU16(chunks[1], 3), 314 - 256);
    // Map data is stored channel by channel: 104 reds, then 104 greens, then 104 blues. Key 0's
    // colour therefore sits at data offsets 0, 104 and 208, and the last 2 of the 314 bytes are
    // left for the checksum.
    EXPECT_EQ(chunks[0][5], 0x11);
    EXPECT_EQ(chunks[0][5 + 104], 0x22);
    EXPECT_EQ(chunks[0][5 + 208], 0x33);
}

TEST_F(Vq47ModelTest, AStateReportDuringAFullWriteWithTheSameBytesChangesNothing)
{
    AttachInStep();
    model->Profiles().Current().SetPaletteColour(0, 0, core::MakeColour(1, 1, 1));
    // Something in every map, so that the write lasts.
    for (int map = 0; map < 5; ++map) {
        model->Profiles().Current().SetMapColour(map, 100, core::MakeColour(0, 1, 0));
    }
    // The report is scheduled 10 ms into the run, while chunks are still going out.
    services.At(milliseconds(10), [this] { keyboard->SendStateReport(); });
    model->Apply(true);
    const auto addresses = WrittenAddresses();
    // The state block did not change, so a report carrying the same bytes triggers no write at
    // address 0x0000 at all.
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), 0x0000), 0);
    EXPECT_EQ(Commands().back(), 1);
}

TEST_F(Vq47ModelTest, AStateReportDuringAFullWriteWithOtherBytesWritesTheStateAgainBeforeTheEnd)
{
    AttachInStep();
    model->Profiles().Current().SetState(state_byte::kBrightness, 1);
    // Something in every map, so that the write lasts.
    for (int map = 0; map < 5; ++map) {
        model->Profiles().Current().SetMapColour(map, 100, core::MakeColour(0, 1, 0));
    }
    // The keyboard still shows its old brightness while the write runs.
    services.At(milliseconds(10), [this] { keyboard->SendStateReport(); });
    model->Apply(true);
    const auto sequence = Sequence();
    std::vector<std::size_t> stateWrites;
    std::size_t endWrite = 0;
    // endWrite ends at the position of the last command 7 in the sequence.
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] == std::pair<char, int>{'O', 7}) {
            endWrite = i;
        }
    }
    const auto& log = keyboard->Log();
    // State writes are set reports whose first byte is 65 and whose address field is 0. Two are
    // expected: the normal one, and a second one after the report that carried the old brightness.
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].kind == LoggedReport::Kind::SetFeature && log[i].bytes[0] == 65 &&
            core::ReadU16(log[i].bytes, 1) == 0) {
            stateWrites.push_back(i);
        }
    }
    ASSERT_EQ(stateWrites.size(), 2u);
    EXPECT_LT(stateWrites[1], endWrite);
    // The second state write is not adjacent to the first and comes before the final command 7, so
    // it was sent after other chunks but while the write was still open.
    EXPECT_GT(stateWrites[1], stateWrites[0] + 1);
    EXPECT_EQ(model->Profiles().Current().State(state_byte::kBrightness), 1)
        << "the report did not overwrite the profile";
    // Memory byte 2 is the brightness byte, so the keyboard ends with the new 1 rather than the
    // value its report carried.
    EXPECT_EQ(keyboard->Memory()[2], 1);
}

TEST_F(Vq47ModelTest, AFailedChunkStopsTheBlocksAfterIt)
{
    AttachInStep();
    model->Profiles().Current().SetMapColour(1, 0, core::MakeColour(1, 0, 0));
    model->Profiles().Current().SetMapColour(3, 0, core::MakeColour(1, 0, 0));
    ButtonRecord record = *model->Profiles().Current().KeyRecord(0);
    KeyAction action = record.Action();
    action.SetRepeat(2);
    record.SetAction(action);
    model->Profiles().Current().SetKeyRecord(0, record);
    // A status that never turns ready makes the first chunk wait its full count of status reads.
    keyboard->SetStatusNeverReady(true);
    model->Apply(true);
    // Map 1's first chunk never reports done: maps 3 and the key actions are not tried.
    EXPECT_EQ(WrittenAddresses(), (std::vector<std::uint16_t>{0x0300 + 314}));
    // The one chunk tried costs exactly 500 status reads.
    EXPECT_EQ(Reports(LoggedReport::Kind::GetFeature, protocol::Feature::MemoryStatus).size(), 500u);
    const auto commands = Commands();
    // Even after the failure, command 7 still closes the write, second to last.
    EXPECT_EQ(commands[commands.size() - 2], 7);
    // The profile counts as written all the same: the next Apply writes nothing.
    keyboard->SetStatusNeverReady(false);
    keyboard->ClearLog();
    model->Apply(true);
    EXPECT_TRUE(WrittenAddresses().empty());
}

TEST_F(Vq47ModelTest, ARefusedBeginWriteWritesNoBlockButSavesTheFiles)
{
    AttachInStep();
    model->Profiles().Current().SetName("Saved anyway");
    model->Profiles().Current().SetState(state_byte::kEffect, 1);
    // Silencing command 2 makes the keyboard not acknowledge the begin-write. Apply then writes no
    // chunk but still saves profile 0's file, the new name included.
    keyboard->SetSilentCommand(2);
    model->Apply(true);
    EXPECT_TRUE(WrittenAddresses().empty());
    const auto file = ProfileStore::ReadProfileFile(kVq47Description, model->Profiles().ProfileFileName(0));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->Name(), "Saved anyway");
}

TEST_F(Vq47ModelTest, ApplyMakesTheCurrentProfileActiveAndRemembersIt)
{
    AttachInStep();
    model->SelectProfile(3);
    // Applying profile 3 makes it both active and applied and stores ActiveProfile=3 in
    // config_NFW.ini in the settings folder.
    model->Apply(true);
    EXPECT_EQ(model->ActiveProfile(), 3);
    EXPECT_EQ(model->AppliedProfile(), 3);
    const auto text = core::ReadWholeFile(folder.Path() / "config_NFW.ini");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(std::string(text->begin(), text->end()).find("ActiveProfile=3"), std::string::npos);
}

// ---- Live updates -----------------------------------------------------------------------------------------------

TEST_F(Vq47ModelTest, ALiveStateUpdateIsFramedByCommands33And34)
{
    AttachInStep();
    model->Lighting().SetBrightness(3);
    // One brightness change gives only commands 33 and 34, around a single LiveState report.
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{33, 34}));
    const auto states = Sets(protocol::Feature::LiveState);
    ASSERT_EQ(states.size(), 1u);
    // The 28 bytes are a report id followed by the 27 state bytes, so state byte n sits at index 1
    // + n.
    ASSERT_EQ(states[0].size(), 28u);
    EXPECT_EQ(states[0][1 + 2], 3);
    // Byte 4 turns 1 together with the brightness change, as in the handler cases.
    EXPECT_EQ(states[0][1 + 4], 1);
    // The checksum is the one of the last full write, not of the edited bytes.
    const std::vector<std::uint8_t> stored = BlockOf(keyboard->Memory(), kState);
    // The state block's last two bytes, 25 and 26, are its checksum. The live report carries the
    // stored pair at indices 26 and 27.
    EXPECT_EQ(states[0][26], stored[25]);
    EXPECT_EQ(states[0][27], stored[26]);
    const auto end = keyboard->OutputReports().back();
    // The closing 34 carries a two-byte payload: the live flags and the not-active flag tested
    // below, both 0 here.
    EXPECT_EQ(end[protocol::kCommandLengthOffset], 2);
    EXPECT_EQ(end[protocol::kCommandDataOffset], 0);
    EXPECT_EQ(end[protocol::kCommandDataOffset + 1], 0);
    EXPECT_TRUE(model->Link().LiveActive());
}

TEST_F(Vq47ModelTest, ALiveColourMapCarriesItsIndexWhereTheChecksumGoesUntilTheNextFullWrite)
{
    AttachInStep();
    model->Lighting().ChooseUserMap(3);
    keyboard->ClearLog();
    const int key = 40; // KEY_E
    ASSERT_TRUE(model->Lighting().KeyColour(3, key).has_value());
    model->Lighting().ClickKey(key, false);
    const auto maps = Sets(protocol::Feature::LiveColourMap);
    ASSERT_EQ(maps.size(), 1u);
    // The live map is 315 bytes, an id byte plus the 314-byte map. Indices 313 and 314, where the
    // map's checksum sits in memory, hold the map index 3 as 0x03, 0x00.
    ASSERT_EQ(maps[0].size(), 315u);
    EXPECT_EQ(maps[0][313], 0x03);
    EXPECT_EQ(maps[0][314], 0x00);
    EXPECT_EQ(*model->Lighting().KeyColour(3, key), model->Profiles().Current().PaletteColour(2, 7))
        << "the paint colour";

    keyboard->ClearLog();
    model->Apply(true);
    // Map 3 lies at 0x0300 + 3 × 314 = 0x06AE and is 314 bytes long. After Apply its checksum over
    // the first 312 bytes holds again, so the index bytes were not kept.
    const std::vector<std::uint8_t> map3 = BlockOf(keyboard->Memory(), {0x0300 + 3 * 314, 314, 0});
    EXPECT_TRUE(core::HasValidChecksum16(0x8BAE, map3, 312));
    EXPECT_EQ(WrittenAddresses().front(), 0x0000) << "the user mode went with the state block";
}

TEST_F(Vq47ModelTest, ALiveUpdateDuringACommandWaitsForTheRetryTimer)
{
    AttachInStep();
    // The brightness change is scheduled 1 µs into Greet's command, while command 1 is
    // outstanding, so it is counted as pending rather than sent.
    services.At(microseconds(1), [this] { model->Lighting().SetBrightness(2); });
    EXPECT_TRUE(model->Link().Greet());
    EXPECT_EQ(Commands(), std::vector<std::uint8_t>{1}) << "nothing is sent while a command is outstanding";
    EXPECT_EQ(model->Link().LivePending(), 1);
    // 150 ms let the retry timer fire and send 33, the LiveState with brightness 2, and 34.
    RunFor(milliseconds(150));
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{1, 33, 34}));
    ASSERT_EQ(Sets(protocol::Feature::LiveState).size(), 1u);
    EXPECT_EQ(Sets(protocol::Feature::LiveState)[0][1 + 2], 2);
}

TEST_F(Vq47ModelTest, ALiveUpdateWithoutTheBeginAcknowledgedStillEndsIt)
{
    AttachInStep();
    // With 33 unacknowledged no LiveState report is sent, yet 34 still goes out and closes the
    // update.
    keyboard->SetSilentCommand(33);
    model->Lighting().SetSideSpeed(1);
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{33, 34}));
    EXPECT_TRUE(Sets(protocol::Feature::LiveState).empty());
}

TEST_F(Vq47ModelTest, PaintingSpecialKeysSetsTheLiveFlags)
{
    AttachInStep();
    model->Lighting().ChooseUserMap(0);
    const core::Bytes keyMap = model->Link().KeyMap();
    // Only special keys whose key-map value appears in this keyboard's map are clicked. The key id
    // is that value's position in the map.
    for (const LiveFlagKey& special : kVq47LiveFlagKeys) {
        const auto at = std::find(keyMap.begin(), keyMap.end(), special.keyMapValue);
        if (at == keyMap.end()) {
            continue;
        }
        const int keyId = static_cast<int>(at - keyMap.begin());
        SCOPED_TRACE(keyId);
        keyboard->ClearLog();
        model->Lighting().ClickKey(keyId, false);
        // Each click in user map 0 must set that key's bit in the first data byte of the last
        // output report.
        EXPECT_EQ(keyboard->OutputReports().back()[protocol::kCommandDataOffset] & special.bit, special.bit);
    }
    // Choosing a profile clears them.
    model->SelectProfile(0);
    EXPECT_EQ(model->Link().LiveFlags(), 0);
}

TEST_F(Vq47ModelTest, TheNotActiveFlagTellsTheKeyboardAnotherProfileIsShown)
{
    AttachInStep();
    model->SelectProfile(2);
    // Showing profile 2 while profile 0 is active ends with a command 34 whose second data byte is
    // 1.
    const auto end = keyboard->OutputReports().back();
    EXPECT_EQ(end[protocol::kCommandOffset], 34);
    EXPECT_EQ(end[protocol::kCommandDataOffset + 1], 1);
}

// ---- Lighting and performance handlers ----------------------------------------------------------------------

TEST_F(Vq47ModelTest, HandlersStoreTheirValueAndSendTheState)
{
    using Handler = std::function<void(TKeyboardModel&)>;
    struct Case
    {
        const char* what;
        Handler handler;
        // Pairs of state byte index and expected value, checked both in the profile and at 1 +
        // index in the report. For example, ChooseUserMap(4) expects byte 13 = 1 and byte 14 = 4.
        std::vector<std::pair<std::size_t, std::uint8_t>> state;
    };
    const Case cases[] = {
        {"effect", [](TKeyboardModel& m) { m.Lighting().ChooseKeyEffect(14); }, {{8, 14}, {13, 0}}},
        {"user map", [](TKeyboardModel& m) { m.Lighting().ChooseUserMap(4); }, {{13, 1}, {14, 4}}},
        {"side effect", [](TKeyboardModel& m) { m.Lighting().ChooseSideEffect(3); }, {{16, 3}}},
        {"user mode", [](TKeyboardModel& m) { m.Lighting().SetUserMode(true); }, {{13, 1}}},
        {"brightness", [](TKeyboardModel& m) { m.Lighting().SetBrightness(0); }, {{2, 0}, {4, 1}}},
        {"speed", [](TKeyboardModel& m) { m.Lighting().SetEffectSpeed(5); }, {{6, 5}, {4, 1}}},
        {"side brightness", [](TKeyboardModel& m) { m.Lighting().SetSideBrightness(1); }, {{19, 1}}},
        {"side speed", [](TKeyboardModel& m) { m.Lighting().SetSideSpeed(4); }, {{18, 4}}},
        {"basic colour", [](TKeyboardModel& m) { m.Lighting().ChooseBasicColour(8, false); }, {{5, 8}}},
        {"side colour", [](TKeyboardModel& m) { m.Lighting().ChooseSideColour(2); }, {{17, 2}}},
        {"16 key", [](TKeyboardModel& m) { m.Performance().SetRollover(Rollover::SixteenKey); }, {{24, 0}}},
        {"game mode", [](TKeyboardModel& m) { m.Performance().SetGameMode(true); }, {{0, 1}}},
        {"Alt+Tab",
         [](TKeyboardModel& m) { m.Performance().SetGameOption(game_option::kAltTabBlocked, true); },
         {{1, 0x02}}},
        {"WASD",
         [](TKeyboardModel& m) { m.Performance().SetGameOption(game_option::kWasdSwapped, true); },
         {{1, 0x40}}},
    };
    // Each case attaches afresh and ends with unplug and model.reset. Every handler therefore
    // starts from the same untouched profile and must send exactly one LiveState report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AttachInStep();
        c.handler(*model);
        const auto sent = Sets(protocol::Feature::LiveState);
        ASSERT_EQ(sent.size(), 1u);
        for (const auto& [byte, value] : c.state) {
            EXPECT_EQ(model->Profiles().Current().State(byte), value) << byte;
            EXPECT_EQ(sent[0][1 + byte], value) << byte;
        }
        controller.Unplug(*keyboard);
        services.Drain();
        model.reset();
    }
}

TEST_F(Vq47ModelTest, ValuesOutsideTheirTablesChangeNothing)
{
    AttachInStep();
    // Alt+F4 blocking is switched on first, so the checks start from a non-zero game-options byte.
    model->Performance().SetGameOption(game_option::kAltF4Blocked, true);
    keyboard->ClearLog();
    const ModelProfile before = model->Profiles().Current();
    // Each value below lies outside its handler's table, and none may change the profile or send a
    // report.
    model->Lighting().ChooseKeyEffect(18);
    model->Lighting().ChooseUserMap(5);
    model->Lighting().ChooseSideEffect(5);
    model->Lighting().ChooseBasicColour(9, false);
    model->Performance().SetGameOption(0, true); // the Windows-key box
    model->Performance().SetGameOption(0, false);
    EXPECT_EQ(model->Profiles().Current(), before);
    EXPECT_TRUE(keyboard->Log().empty());
    model->Performance().SetGameOption(game_option::kAltF4Blocked, false);
    // Clearing Alt+F4 brings the game-options byte back to 0, so the option 0 calls left no bit
    // behind.
    EXPECT_EQ(model->Profiles().Current().State(state_byte::kGameOptions), 0);
}

TEST_F(Vq47ModelTest, TheColourPanelEditsThePaletteOfTheChosenColour)
{
    AttachInStep();
    model->Lighting().ChooseKeyEffect(0); // takes a colour
    model->Lighting().ChooseBasicColour(3, false);
    keyboard->ClearLog();
    model->Lighting().SetPanelColour(core::MakeColour(1, 2, 3));
    // Colour 3 of the effect palette takes the panel colour.
    EXPECT_EQ(model->Profiles().Current().PaletteColour(kEffectPalette, 3), core::MakeColour(1, 2, 3));
    ASSERT_EQ(Sets(protocol::Feature::LivePalette).size(), 1u);
    // With three bytes per colour, colour 3's red channel sits at payload index 9, carried at 1 +
    // 9 in the report.
    EXPECT_EQ(Sets(protocol::Feature::LivePalette)[0][1 + 9], 1);

    // The effect's own colours (index 8) and an effect without colour leave the palettes alone.
    for (int effect : {0, 4}) {
        model->Lighting().ChooseKeyEffect(effect);
        model->Lighting().ChooseBasicColour(8, false);
        const ModelProfile before = model->Profiles().Current();
        keyboard->ClearLog();
        model->Lighting().SetPanelColour(core::MakeColour(9, 9, 9));
        EXPECT_EQ(model->Profiles().Current(), before) << effect;
        EXPECT_TRUE(Sets(protocol::Feature::LivePalette).empty()) << effect;
    }
    // The side panel edits the chosen colour of the side palette in the same way. Side colour 8 is
    // left alone and the profile stays unchanged.
    model->Lighting().ChooseSideColour(1);
    model->Lighting().SetSidePanelColour(core::MakeColour(4, 5, 6));
    EXPECT_EQ(model->Profiles().Current().PaletteColour(kSidePalette, 1), core::MakeColour(4, 5, 6));
    model->Lighting().ChooseSideColour(8);
    const ModelProfile before = model->Profiles().Current();
    model->Lighting().SetSidePanelColour(core::MakeColour(7, 7, 7));
    EXPECT_EQ(model->Profiles().Current(), before);
}

TEST_F(Vq47ModelTest, PaintingInUserMode)
{
    AttachInStep();
    model->Lighting().ChooseUserMap(1);
    const int keys[] = {38, 39, 40}; // Q, W, E
    // The first click paints with colour 7 of the paint palette.
    const core::Colour paint = model->Profiles().Current().PaletteColour(kPaintPalette, 7);

    // A click toggles a key between black and the paint colour.
    model->Lighting().ClickKey(keys[0], false);
    EXPECT_EQ(model->Lighting().KeyColour(1, keys[0]), paint);
    model->Lighting().ClickKey(keys[0], false);
    EXPECT_EQ(model->Lighting().KeyColour(1, keys[0]), core::Colour{0});

    // Ctrl-clicks select; a colour button paints the selection in its colour and becomes the paint colour.
    for (int key : keys) {
        model->Lighting().ClickKey(key, true);
    }
    // Ctrl-clicks add keys to the selection instead of toggling their colours.
    EXPECT_EQ(model->Lighting().KeySelection().count(), 3u);
    keyboard->ClearLog();
    model->Lighting().ChooseBasicColour(2, false);
    EXPECT_EQ(model->Profiles().Current().State(state_byte::kPaintColour), 2);
    for (int key : keys) {
        EXPECT_EQ(model->Lighting().KeyColour(1, key), model->Profiles().Current().PaletteColour(kPaintPalette, 2))
            << key;
    }
    // Painting the whole selection goes out as one LiveColourMap report, not one per key.
    EXPECT_EQ(Sets(protocol::Feature::LiveColourMap).size(), 1u);

    // The ninth button paints black and keeps the paint colour; so does any button with Ctrl held.
    model->Lighting().ChooseBasicColour(8, false);
    EXPECT_EQ(model->Profiles().Current().State(state_byte::kPaintColour), 2);
    EXPECT_EQ(model->Lighting().KeyColour(1, keys[1]), core::Colour{0});
    model->Lighting().ChooseBasicColour(5, false);
    // With Ctrl held, button 6 paints the selection black yet still makes 6 the paint colour.
    model->Lighting().ChooseBasicColour(6, true);
    EXPECT_EQ(model->Lighting().KeyColour(1, keys[2]), core::Colour{0});
    EXPECT_EQ(model->Profiles().Current().State(state_byte::kPaintColour), 6);

    // Without a selection nothing is painted or sent.
    model->Lighting().ClickKey(keys[0], false);
    keyboard->ClearLog();
    model->Lighting().ChooseBasicColour(4, false);
    EXPECT_TRUE(Sets(protocol::Feature::LiveColourMap).empty());

    // Outside user mode clicks do nothing.
    model->Lighting().SetUserMode(false);
    const ModelProfile before = model->Profiles().Current();
    keyboard->ClearLog();
    model->Lighting().ClickKey(keys[0], false);
    EXPECT_EQ(model->Profiles().Current(), before);
    EXPECT_TRUE(keyboard->Log().empty());
}

TEST_F(Vq47ModelTest, ResumeShowsTheActiveProfileGreetsAndStartsThePreview)
{
    AttachInStep();
    model->SelectProfile(3);
    keyboard->ClearLog();
    // Resume goes back from profile 3 to the active profile 0, sends 33 and 34, then greets with 1
    // and starts the preview. After an unplug, Resume leaves the preview off.
    model->Resume();
    EXPECT_EQ(model->CurrentProfile(), 0);
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{33, 34, 1}));
    EXPECT_TRUE(model->Preview().Active());
    controller.Unplug(*keyboard);
    services.Drain();
    model->Resume();
    EXPECT_FALSE(model->Preview().Active());
}

TEST_F(Vq47ModelTest, ALiveUpdateWaitsWhileAFirmwareUpdateRuns)
{
    AttachInStep();
    // While a firmware update runs, 250 ms pass with no report at all. Once it ends, 150 ms are
    // enough for the pending brightness to go out.
    services.SetFirmwareUpdate(true, nullptr, false);
    model->Lighting().SetBrightness(1);
    RunFor(milliseconds(250));
    EXPECT_TRUE(keyboard->Log().empty());
    services.SetFirmwareUpdate(false, nullptr, false);
    RunFor(milliseconds(150));
    ASSERT_EQ(Sets(protocol::Feature::LiveState).size(), 1u);
    EXPECT_EQ(Sets(protocol::Feature::LiveState)[0][1 + 2], 1);
}

// ---- Cancel, import, reset --------------------------------------------------------------------------------------

TEST_F(Vq47ModelTest, CancelOnANonActiveProfileDiscardsTheLiveEditsAndShowsTheActiveOne)
{
    AttachInStep();
    model->SelectProfile(2);
    model->Lighting().ChooseKeyEffect(10);
    keyboard->ClearLog();
    // Profile 2's effect was 5 before the live change to 10. Restore sends only command 35, shows
    // profile 0 again, and leaves no live update open and no lock held.
    model->Restore(false);
    EXPECT_EQ(Commands(), std::vector<std::uint8_t>{35});
    EXPECT_EQ(model->CurrentProfile(), 0);
    EXPECT_EQ(model->Profiles().Profile(2)->State(state_byte::kEffect), 5) << "the unapplied edit is gone";
    EXPECT_FALSE(keyboard->LiveActive());
    EXPECT_EQ(services.LockCount(), 0);
}

TEST_F(Vq47ModelTest, CancelGivesTheDesktopTheSavedRepeatBack)
{
    AttachInStep();
    // A slider change reaches the desktop at once, as 1000 ms, but not permanently. Restore brings
    // back the saved delay setting 1, which the desktop gets as 500 ms.
    model->Performance().SetRepeatDelay(3);
    EXPECT_EQ(services.keyRepeat.Get()->delayMs, 1000);
    EXPECT_FALSE(services.keyRepeat.Calls().back().permanent);
    model->Restore(false);
    EXPECT_EQ(services.keyRepeat.Get()->delayMs, 500);
    EXPECT_EQ(model->Profiles().Current().RepeatDelay(), 1);
}

// Cancel asked for inside a command's wait would reload the profiles under the command: it runs once the command
// has ended.
TEST_F(Vq47ModelTest, CancelDuringACommandRunsOnceTheCommandHasEnded)
{
    AttachInStep();
    model->Lighting().SetBrightness(1);
    keyboard->ClearLog();
    // Restore is scheduled 1 µs into the greeting's command. Command 35 must appear only after
    // that command ends and the clock has run 100 ms.
    services.At(microseconds(1), [this] { model->Restore(false); });
    (void)model->Link().Greet();
    const auto during = Commands();
    EXPECT_EQ(std::find(during.begin(), during.end(), 35), during.end()) << "nothing discarded inside the command";
    services.RunFor(std::chrono::milliseconds(100));
    const auto commands = Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), 35), commands.end());
    EXPECT_EQ(services.LockCount(), 0);
}

TEST_F(Vq47ModelTest, WithoutAKeyboardTheSlidersChangeTheProfileButNotTheDesktop)
{
    Create();
    // With no keyboard attached the profile takes delay 2 and rate 5, but no desktop call is made.
    model->Performance().SetRepeatDelay(2);
    model->Performance().SetRepeatRate(5);
    EXPECT_EQ(model->Profiles().Current().RepeatDelay(), 2);
    EXPECT_EQ(model->Profiles().Current().RepeatRate(), 5);
    EXPECT_TRUE(services.keyRepeat.Calls().empty());
}

TEST_F(Vq47ModelTest, ImportChangesTheProfileButNotTheKeyboardUntilApply)
{
    AttachInStep();
    ModelProfile other = ModelProfile::Factory(kVq47Description, 0);
    other.SetState(state_byte::kEffect, 16);
    other.SetProgramPath("/usr/bin/game");
    // Both the block checksums and the whole-record checksum are set, so the file reads as a valid
    // foreign profile.
    other.UpdateBlockChecksums();
    other.UpdateChecksum();
    const auto file = folder.Path() / "other.NFW";
    ASSERT_TRUE(core::WriteFileAtomic(file, other.Bytes()));
    ASSERT_TRUE(model->IsForeignFile(file));
    // The import changes the current profile's effect and program path but sends no command and no
    // live state.
    ASSERT_TRUE(model->TransferProfileFile(true, -1, file));
    EXPECT_EQ(model->Profiles().Current().State(state_byte::kEffect), 16);
    EXPECT_EQ(model->ProgramPath(0), u"/usr/bin/game");
    // Program matching ignores letter case: the upper-case path maps to the applied profile.
    EXPECT_EQ(model->MatchProgram(0, "/USR/BIN/GAME"), model->AppliedProfile());
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Sets(protocol::Feature::LiveState).empty());
    model->Apply(true);
    // Memory byte 8 is the effect byte, so Apply carries the imported 16 to the keyboard.
    EXPECT_EQ(keyboard->Memory()[8], 16);
}

TEST_F(Vq47ModelTest, ImportOfAWrongFileChangesNothing)
{
    AttachInStep();
    const ModelProfile before = model->Profiles().Current();
    const auto file = folder.Path() / "short.NFW";
    // A file cut to its first 1000 bytes is refused, and the current profile stays as it was.
    ASSERT_TRUE(core::WriteFileAtomic(file, core::Bytes(before.Bytes()).first(1000)));
    EXPECT_FALSE(model->TransferProfileFile(true, -1, file));
    EXPECT_EQ(model->Profiles().Current(), before);
}

TEST_F(Vq47ModelTest, ResetToFactorySendsTheResetAndAdoptsOrRewrites)
{
    AttachInStep();
    model->Profiles().Current().SetState(state_byte::kEffect, 3);
    model->ResetProfileToFactory();
    const auto commands = Commands();
    ASSERT_FALSE(commands.empty());
    // The reset begins with command 113 and brings the effect back to the factory 5. The keyboard
    // then ends with the profile's image, and no lock is left held.
    EXPECT_EQ(commands[0], 113);
    EXPECT_EQ(model->Profiles().Current().State(state_byte::kEffect), 5);
    // The software keyboard's factory memory has empty key actions: they are written back as "Button off".
    EXPECT_EQ(std::vector<std::uint8_t>(keyboard->Memory().begin(), keyboard->Memory().end()),
              MemoryOf(model->Profiles().Current()));
    EXPECT_EQ(services.LockCount(), 0);
}

// ---- Input reports ----------------------------------------------------------------------------------------------

TEST_F(Vq47ModelTest, ALaunchKeyPostsTheKeyActionMessage)
{
    AttachInStep();
    // Launch key 0x3185 is posted with its low byte 0x85 in bits 0–7, zero in bits 8–15 and its
    // high byte 0x31 in bits 16–23, that is wParam 0x310085, addressed to the main window.
    keyboard->PressLaunchKey(0x3185);
    services.Drain();
    ASSERT_EQ(services.Posted().size(), 1u);
    EXPECT_EQ(services.Posted()[0].message, kMsgKeyAction);
    EXPECT_EQ(services.Posted()[0].wParam, 0x85u + 0 * 256 + 0x31u * 65536);
    EXPECT_EQ(services.Posted()[0].lParam, services.MainWindowHandle());
}

TEST_F(Vq47ModelTest, KeyTextsOfKeysWithoutARecordGiveNothing)
{
    AttachInStep();
    // Key 21 gets a text in the current profile. KeyString returns that text for the active
    // profile and writes the key id back through keyOut.
    ASSERT_TRUE(WriteKeyText(model->Profiles().Current().KeyTextArea(21), "hello"));
    int keyOut = -1;
    const core::MutableBytes text = model->KeyString(21, keyOut, model->ActiveProfile());
    EXPECT_EQ(keyOut, 21);
    EXPECT_EQ(ReadKeyText(text), "hello");
    // 104 is one past the last of the 104 keys, so 104, 255 and -1 all give empty spans.
    for (int key : {104, 255, -1}) {
        EXPECT_TRUE(model->KeyString(key, keyOut, 0).empty()) << key;
        EXPECT_TRUE(model->LaunchPath(key, keyOut, 0).empty()) << key;
        EXPECT_TRUE(model->KeyRecord(key, 0).empty()) << key;
    }
    // Profile 5 gives nothing here, and profile 7 gives an empty record and clears the path
    // output.
    EXPECT_TRUE(model->KeyString(0, keyOut, 5).empty());
    core::MutableBytes path;
    // Profile 1's record spans 277535 bytes and its path area 1042.
    EXPECT_EQ(model->ProfileRecord(1, &path).size(), 277535u);
    EXPECT_EQ(path.size(), 1042u);
    EXPECT_TRUE(model->ProfileRecord(7, &path).empty());
    EXPECT_TRUE(path.empty());
}

TEST_F(Vq47ModelTest, AChangeOnTheKeyboardIsReadBackAfterTheResyncTimer)
{
    AttachInStep();
    // A change on the keyboard itself sets memory byte 2, the brightness, to 1. It is read back
    // only after the resync timer, here within 250 ms, and then both profile 0 and its file hold
    // the new value.
    keyboard->ChangeOnKeyboard([](core::MutableBytes memory) { memory[2] = 1; });
    services.Drain();
    EXPECT_TRUE(Sets(protocol::Feature::MemoryReadRequest).empty()) << "not at once";
    RunFor(milliseconds(250));
    EXPECT_FALSE(Sets(protocol::Feature::MemoryReadRequest).empty());
    EXPECT_EQ(model->Profiles().Profile(0)->State(state_byte::kBrightness), 1);
    const auto file = ProfileStore::ReadProfileFile(kVq47Description, model->Profiles().ProfileFileName(0));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->State(state_byte::kBrightness), 1);
}

TEST_F(Vq47ModelTest, AStateReportShowsTheKeyboardsStateInTheActiveProfile)
{
    AttachInStep();
    // The keyboard sets memory byte 6 to 4. Its state report shows at once as effect speed 4 in
    // the active profile, and the view is refreshed.
    keyboard->ChangeOnKeyboard([](core::MutableBytes memory) { memory[6] = 4; });
    keyboard->SendStateReport();
    services.Drain();
    EXPECT_EQ(model->Profiles().Current().State(state_byte::kEffectSpeed), 4);
    EXPECT_FALSE(view.refreshed.empty());
}

TEST_F(Vq47ModelTest, OtherReportsAreNotAccepted)
{
    Create();
    // On report id 8, the command report id, 63 bytes are accepted; a 10-byte report on id 8, or
    // 63 bytes on id 9, are not.
    const std::vector<std::uint8_t> shortReport(10, 1);
    EXPECT_FALSE(model->HandleInputReport(8, shortReport));
    const std::vector<std::uint8_t> otherId(63, 1);
    EXPECT_FALSE(model->HandleInputReport(9, otherId));
    EXPECT_TRUE(model->HandleInputReport(8, otherId));
}

// ---- Status waits, reads and the picture ------------------------------------------------------------------------

TEST_F(Vq47ModelTest, AReadRequestGivesUpAfterAHundredStatusReads)
{
    AttachInStep();
    // With a status that never turns ready, a read gives up after 100 status reads and never
    // fetches the Memory feature.
    keyboard->SetStatusNeverReady(true);
    std::array<std::uint8_t, 27> state{};
    EXPECT_FALSE(model->Link().ReadMemory(0, state.size(), state));
    EXPECT_EQ(Reports(LoggedReport::Kind::GetFeature, protocol::Feature::MemoryStatus).size(), 100u);
    EXPECT_TRUE(Reports(LoggedReport::Kind::GetFeature, protocol::Feature::Memory).empty());
}

TEST_F(Vq47ModelTest, AStatusWaitEndsAtItsDeadlineHoweverManyTriesAreLeft)
{
    AttachInStep();
    keyboard->SetStatusNeverReady(true);
    // Every transfer takes 40 ms: the 500 status reads of a written chunk would take over 20 s.
    keyboard->SetLatency(milliseconds(40));
    // The delay callback advances the manual clock, so each 40 ms transfer moves the wait toward
    // its deadline. About 5 s / 40 ms = 125 reads end the wait, far below 500.
    keyboard->SetDelay([this](microseconds delay) { services.ManualClock().Advance(delay.count()); });
    std::array<std::uint8_t, 16> chunk{};
    const std::uint64_t start = services.Clock().Microseconds();
    EXPECT_FALSE(model->Link().WriteMemory(0x0100, chunk.size(), chunk));
    const std::uint64_t spent = services.Clock().Microseconds() - start;
    EXPECT_LT(Reports(LoggedReport::Kind::GetFeature, protocol::Feature::MemoryStatus).size(), 500u);
    EXPECT_GE(spent, 5'000'000u);
    EXPECT_LT(spent, 5'200'000u);
}

TEST_F(Vq47ModelTest, BusyStatusReadsAreRepeated)
{
    AttachInStep();
    // Seven busy answers and then a ready one make 7 + 1 = 8 status reads, after which the
    // palettes' bytes arrive.
    keyboard->SetStatusBusyReads(7);
    std::array<std::uint8_t, 74> palettes{};
    ASSERT_TRUE(model->Link().ReadMemory(0x0100, palettes.size(), palettes));
    EXPECT_EQ(Reports(LoggedReport::Kind::GetFeature, protocol::Feature::MemoryStatus).size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(palettes.begin(), palettes.end()), BlockOf(keyboard->Memory(), kPalettes));
}

TEST_F(Vq47ModelTest, TheLedPictureShowsWhatTheKeyboardShows)
{
    AttachInStep();
    // Entries 0 and 2 of the indicators are on: num lock and scroll lock are drawn in (0xA6, 0xCA,
    // 0xF0), and caps lock stays 0.
    keyboard->SetIndicators({1, 0, 1, 0, 0});
    model->Lighting().SetBrightness(2);
    const LedPicture& picture = model->Preview().CurrentLedPicture();
    ASSERT_EQ(view.last, picture);
    const std::vector<std::uint8_t> snapshot = keyboard->LedSnapshot();
    const core::Bytes keyMap = model->Link().KeyMap();
    std::size_t keys = 0;
    for (const LedPaint& paint : picture) {
        const int keyId = KeyIdOf(paint.element);
        if (keyId < 0) {
            continue;
        }
        ++keys;
        // Key-map values are codes starting at 1, with 0 for no key. Code c sits at cell (c % 8) ×
        // 13 + c / 8 of each 104-byte channel; for example code 10 gives cell 27, read at 27, 131
        // and 235.
        const int code = keyMap[static_cast<std::size_t>(keyId)] - 1;
        const std::size_t cell = static_cast<std::size_t>((code % 8) * 13 + code / 8);
        EXPECT_EQ(paint.colour, core::MakeColour(snapshot[cell], snapshot[104 + cell], snapshot[208 + cell]))
            << paint.element;
        // Key paints use opacity 80, while the state LEDs and side LEDs checked below use 120.
        EXPECT_EQ(paint.opacity, 80);
    }
    // Exactly one paint per non-zero key-map entry.
    EXPECT_EQ(keys, static_cast<std::size_t>(
                        std::count_if(keyMap.begin(), keyMap.end(), [](std::uint8_t v) { return v != 0; })));
    const auto find = [&](const std::string& name) {
        return std::find_if(picture.begin(), picture.end(), [&](const LedPaint& p) { return p.element == name; });
    };
    ASSERT_NE(find("STATE_LED_NUM_LOCK"), picture.end());
    EXPECT_EQ(find("STATE_LED_NUM_LOCK")->colour, core::MakeColour(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(find("STATE_LED_CAPS_LOCK")->colour, 0u);
    EXPECT_EQ(find("STATE_LED_SCROLL_LOCK")->colour, core::MakeColour(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(find("STATE_LED_BTL")->opacity, 120);
    const auto side = find("SIDE_LED16-3");
    ASSERT_NE(side, picture.end());
    EXPECT_EQ(side->opacity, 120);
    // The side LED's colour comes from past the 312 key bytes, with its three channels 16 bytes
    // apart.
    EXPECT_EQ(side->colour, core::MakeColour(snapshot[312 + 5 + 15], snapshot[312 + 5 + 31], snapshot[312 + 5 + 47]));
}

TEST_F(Vq47ModelTest, ThePreviewTimerReadsTheSnapshotOnlyWhenThePictureCanShowIt)
{
    AttachInStep();
    model->SelectPage(1);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool reads;
    };
    const Case cases[] = {
        {"shown", [] {}, true},
        {"minimised", [this] { services.window_.minimised = true; }, false},
        {"not in front", [this] { services.window_.foreground = false; }, false},
        {"hidden", [this] { services.window_.visible = false; }, false},
        {"locked", [this] { services.LockUserInterface(); }, false},
        {"mouse held", [this] { view.leftButton = true; }, false},
        {"other pages", [this] { view.shown = false; }, false},
        {"no picture", [this] { view.picture = false; }, false},
        {"update runs", [this] { services.SetFirmwareUpdate(true, nullptr, false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        model->RestartTimers(); // as the main window does when it is shown, hidden or minimised
        keyboard->ClearLog();
        RunFor(milliseconds(120));
        EXPECT_EQ(!Reports(LoggedReport::Kind::GetFeature, protocol::Feature::LedSnapshot).empty(), c.reads);
        // After each case the window is shown again, every lock is released, the view is reset and
        // any update ends, so each case changes one condition only.
        services.window_ = {true, false, false, true};
        while (services.LockCount() > 0) {
            services.UnlockUserInterface();
        }
        view = RecordingView();
        services.SetFirmwareUpdate(false, nullptr, false);
        model->RestartTimers();
        // Every restart leaves the preview active; only the snapshot reads stop.
        EXPECT_TRUE(model->Preview().Active());
    }
}

// Nothing wakes the program while the picture cannot be seen; showing the window again wakes the preview.
TEST_F(Vq47ModelTest, ThePreviewTimerSleepsWhileNothingCanShowThePicture)
{
    AttachInStep();
    model->SelectPage(1);
    ASSERT_TRUE(model->Preview().Ticking());
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"hidden", [this] { services.window_.visible = false; }, [this] { services.window_.visible = true; }},
        {"minimised", [this] { services.window_.minimised = true; }, [this] { services.window_.minimised = false; }},
        {"no view", [this] { model->SetView(nullptr); }, [this] { model->SetView(&view); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        model->RestartTimers();
        RunFor(milliseconds(60)); // a tick that finds the window out of sight puts the timer to sleep as well
        EXPECT_FALSE(model->Preview().Ticking());
        EXPECT_TRUE(model->Preview().Active()) << "the preview stays on";
        keyboard->ClearLog();
        // While the timer sleeps, 500 ms must produce no snapshot read.
        RunFor(milliseconds(500));
        EXPECT_TRUE(Reports(LoggedReport::Kind::GetFeature, protocol::Feature::LedSnapshot).empty());

        c.undo();
        model->RestartTimers();
        EXPECT_TRUE(model->Preview().Ticking());
        RunFor(milliseconds(120));
        EXPECT_FALSE(Reports(LoggedReport::Kind::GetFeature, protocol::Feature::LedSnapshot).empty());
    }

    // Hidden while the timer ticks: its next tick puts it to sleep.
    services.window_.visible = false;
    RunFor(milliseconds(60));
    EXPECT_FALSE(model->Preview().Ticking());
    // A stopped preview is not woken by the window.
    services.window_.visible = true;
    // Restore stops the preview, and RestartTimers with the window visible again does not start
    // it.
    model->Restore(false);
    model->RestartTimers();
    EXPECT_FALSE(model->Preview().Ticking());
    EXPECT_FALSE(model->Preview().Active());
}

TEST_F(Vq47ModelTest, MacroRecordingIsSwitchedWithFeature25)
{
    AttachInStep();
    // Recording on and off go out as two-byte reports, 25 followed by 1 or 0, and the keyboard
    // ends not recording.
    model->SetMacroRecording(1);
    model->SetMacroRecording(0);
    const auto reports = Sets(protocol::Feature::MacroRecording);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (std::vector<std::uint8_t>{25, 1}));
    EXPECT_EQ(reports[1], (std::vector<std::uint8_t>{25, 0}));
    EXPECT_FALSE(keyboard->MacroRecording());
}

TEST_F(Vq47ModelTest, DetachClearsTheDescriptionAndStopsThePreview)
{
    AttachInStep();
    model->SelectPage(1);
    model->Lighting().SetBrightness(1);
    ASSERT_TRUE(model->Preview().Active());
    // Unplugging stops the preview, invalidates the description so no key colour can be read, and
    // clears the live flags.
    controller.Unplug(*keyboard);
    services.Drain();
    EXPECT_FALSE(model->Preview().Active());
    EXPECT_FALSE(model->Link().DescriptionValid());
    EXPECT_FALSE(model->Lighting().KeyColour(0, 40).has_value());
    EXPECT_EQ(model->Link().LiveFlags(), 0);
}

// ---- Settings file and identity ---------------------------------------------------------------------------------

TEST_F(Vq47ModelTest, TheSettingsFileChoosesActiveProfileAndPageWithinTheirRanges)
{
    struct Case
    {
        const char* text;
        int profile;
        int page;
    };
    // Out-of-range values fall back: ActiveProfile 7 and -2 become 0, ActivePage 3 and -1 become
    // 2, while 4 and 0 are kept. Active, current and applied profile all start at the same index.
    const Case cases[] = {
        {"[Setting]\nActiveProfile=7\nActivePage=3\n", 0, 2},
        {"[Setting]\nActiveProfile=4\nActivePage=0\n", 4, 0},
        {"[Setting]\nActiveProfile=-2\nActivePage=-1\n", 0, 2},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(folder.WriteText("config_NFW.ini", c.text).empty());
        Create();
        EXPECT_EQ(model->ActiveProfile(), c.profile) << c.text;
        EXPECT_EQ(model->CurrentProfile(), c.profile) << c.text;
        EXPECT_EQ(model->AppliedProfile(), c.profile) << c.text;
        EXPECT_EQ(model->CurrentPage(), c.page) << c.text;
    }
}

TEST_F(Vq47ModelTest, TheModelNamesItsFilesAndItself)
{
    Create();
    EXPECT_EQ(model->DisplayName(), "Fenwarde");
    EXPECT_EQ(model->ProfileFileExtension(), ".NFW");
    EXPECT_EQ(model->ProfileFileTitle(), "Norvaltide Fenwarde Profile");
    EXPECT_EQ(model->DeviceImagePath(), "Norvaltide Fenwarde/Device_Image.bmp");
    // Firmware 1 to 153 is accepted, which is why the unsupported-keyboard test uses 154.
    EXPECT_EQ(model->MinFirmwareVersion(), 1);
    EXPECT_EQ(model->MaxFirmwareVersion(), 153);
    EXPECT_EQ(model->CommandReportId(), 8);
    EXPECT_EQ(model->BootEntryReportId(), 6);
    EXPECT_EQ(model->FirmwareReportId(), 5);
    EXPECT_FALSE(model->OffersMouseButtons());
    EXPECT_TRUE(model->OffersUserKeyUsage());
    // Default2.NFW in the settings folder is not taken as foreign, and DeleteSettingsFiles removes
    // it.
    EXPECT_FALSE(model->IsForeignFile(folder.Path() / "Default2.NFW"));
    model->DeleteSettingsFiles();
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Default2.NFW"));
}

} // namespace
} // namespace device
