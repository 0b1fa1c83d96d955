/*
 * Exercises the emulated keyboard boot loader by feeding it firmware feature reports and reading
 * back its answers. Request builds each report with its checksum, EntryReport builds the reports
 * that arm the loader, and Transact sends a request and then reads the answer into a host-style
 * buffer. The calls must follow a fixed order: Arm runs the whole entry sequence, Enter starts the
 * loader, and an Erase has to come before any Write or Verify of those blocks. The last two tests
 * run the same sequence through EmulatedHidController and a SoftwareKeyboard on a QueueEventLoop,
 * up to the restart that Finish triggers.
 */
#include "core/bytes.h"
#include "device/protocol.h"
#include "emulator/boot_loader.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "platform/event_loop.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

namespace proto = device::protocol;
using emulator::BootLoader;
using emulator::SoftwareKeyboard;
using proto::FirmwareCommand;
using Bytes = std::vector<std::uint8_t>;

// Builds a firmware request of the fixed report length, with every unused byte left at zero. The
// length byte is data.size() cast to one byte, and data is copied without a size check, so callers
// keep it within kFwMaxData.
Bytes Request(FirmwareCommand command, std::uint16_t address, const Bytes& data)
{
    Bytes report(proto::kFirmwareReportLength, 0);
    report[0] = proto::Id(proto::Feature::Firmware);
    report[proto::kFwCommandOffset] = static_cast<std::uint8_t>(command);
    // Only Finish carries a status byte; every other request leaves it at zero.
    if (command == FirmwareCommand::Finish) {
        report[proto::kFwStatusOffset] = proto::kFinishStatus;
    }
    core::WriteU16(report, proto::kFwAddressOffset, address);
    report[proto::kFwLengthOffset] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), report.begin() + proto::kFwDataOffset);
    // The checksum is computed last, over the finished report, so any byte changed afterwards
    // makes the request fail its checksum, as RequestWithABadChecksumIsAnsweredWithAnError does on
    // purpose.
    report[proto::kFwChecksumOffset] = emulator::FirmwareReportChecksum(report);
    return report;
}

// Places the report ID in byte 0 and the payload from byte 1 on; any bytes past the payload stay
// zero.
Bytes EntryReport(const std::array<std::uint8_t, proto::kBootEntryPayload>& payload)
{
    Bytes report(proto::kBootEntryLength, 0);
    report[0] = proto::Id(proto::Feature::BootEntry);
    std::copy(payload.begin(), payload.end(), report.begin() + 1);
    return report;
}

// Sends the first entry report and then each following report in order. A failing ASSERT here
// returns only from this helper, so the calling test goes on unless it checks Armed itself.
void Arm(BootLoader& boot)
{
    ASSERT_TRUE(boot.BootEntry(EntryReport(proto::kBootEntryFirst)));
    for (const auto& payload : proto::kBootEntryFollowing) {
        ASSERT_TRUE(boot.BootEntry(EntryReport(payload)));
    }
}

// Sends a request and reads its answer as the host does: the read buffer starts with the inverted command.
Bytes Transact(BootLoader& boot, const Bytes& request)
{
    EXPECT_TRUE(boot.Request(request));
    Bytes answer(proto::kFirmwareReportLength, 0);
    answer[0] = proto::Id(proto::Feature::Firmware);
    answer[1] = static_cast<std::uint8_t>(~request[1]);
    boot.Answer(answer);
    return answer;
}

// An application image whose header names version 00.05.
Bytes Application(std::size_t size)
{
    // Each byte gets the value (i * 13 + 1) mod 256, for example 1, 14, 27 for the first three, so
    // that written blocks differ from one another and from a uniform fill.
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) {
        image[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    // The header offset is a flash address, but the image is indexed from the application start,
    // so the difference is where the name lands in the vector.
    const std::size_t nameAt = proto::kHeaderNameOffset - proto::kApplicationStart;
    // The name, a zero, the version mark and the text "00.05" with its terminator.
    // FinishRestartsTheKeyboardWithTheNewApplication expects 0x0005 as the version number after
    // the restart.
    const Bytes name = {'T', 'E', 'S', 'T', 0, proto::kHeaderVersionMark, '0', '0', '.', '0', '5', 0};
    std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(nameAt));
    return image;
}

TEST(BootLoader, EnterNeedsTheWholeEntrySequenceInOrder)
{
    BootLoader boot(1);
    // Before any entry report, Enter is answered with the not-running status instead of being
    // carried out.
    Bytes answer = Transact(boot, Request(FirmwareCommand::Enter, 0, {}));
    EXPECT_EQ(answer[proto::kFwStatusOffset], BootLoader::kStatusNotRunning);

    // The first report, then the following ones with one out of order.
    ASSERT_TRUE(boot.BootEntry(EntryReport(proto::kBootEntryFirst)));
    // Sends kBootEntryFollowing[1] while skipping [0]; the sequence then does not complete.
    ASSERT_TRUE(boot.BootEntry(EntryReport(proto::kBootEntryFollowing[1])));
    EXPECT_FALSE(boot.Armed());

    // A complete sequence that starts again from the first report still arms the loader after the
    // broken attempt.
    Arm(boot);
    EXPECT_TRUE(boot.Armed());
    answer = Transact(boot, Request(FirmwareCommand::Enter, 0, {}));
    EXPECT_EQ(answer[proto::kFwCommandOffset], static_cast<std::uint8_t>(FirmwareCommand::Enter));
    EXPECT_EQ(answer[proto::kFwStatusOffset], 0);
    // The answer carries its own checksum, computed over the answer bytes with the same function
    // the requests use.
    EXPECT_EQ(answer[proto::kFwChecksumOffset], emulator::FirmwareReportChecksum(answer));
    EXPECT_TRUE(boot.Running());
}

TEST(BootLoader, EraseWriteVerify)
{
    BootLoader boot(1);
    Arm(boot);
    Transact(boot, Request(FirmwareCommand::Enter, 0, {}));
    // Erase 232 blocks: 0x8000..0xF3FF.
    Bytes answer = Transact(boot, Request(FirmwareCommand::Erase, 0x8000, {232}));
    EXPECT_EQ(answer[proto::kFwStatusOffset], 0);
    // Erased flash reads back as 0xFF across the whole range from 0x8000 up to, but not including,
    // 0xF400.
    EXPECT_TRUE(std::all_of(boot.Flash().begin() + 0x8000, boot.Flash().begin() + 0xF400,
                            [](std::uint8_t b) { return b == 0xFF; }));

    const Bytes block(100, 0x3C);
    answer = Transact(boot, Request(FirmwareCommand::Write, 0x9000, block));
    EXPECT_EQ(answer[proto::kFwStatusOffset], 0);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), boot.Flash().begin() + 0x9000));

    // Verify answers with flash contents, not with a comparison: the request data are zeros but
    // the status is 0. The 128 bytes from 0x8FF0 show the last erased byte 0x8FFF as 0xFF and the
    // first written byte 0x9000 as 0x3C.
    answer = Transact(boot, Request(FirmwareCommand::Verify, 0x8FF0, Bytes(128, 0)));
    EXPECT_EQ(answer[proto::kFwStatusOffset], 0);
    EXPECT_EQ(core::ReadU16(answer, proto::kFwAddressOffset), 0x8FF0);
    EXPECT_EQ(answer[proto::kFwLengthOffset], 128);
    EXPECT_EQ(answer[proto::kFwDataOffset + 0x0F], 0xFF);
    EXPECT_EQ(answer[proto::kFwDataOffset + 0x10], 0x3C);
}

// Like flash memory, a block takes a write only when it was erased since the boot loader was entered, and a
// verify of any other block fails: an erase that leaves out a block makes the update fail.
TEST(BootLoader, WritesAndVerifiesNeedBlocksErasedSinceEntering)
{
    BootLoader boot(1);
    Arm(boot);
    Transact(boot, Request(FirmwareCommand::Enter, 0, {}));
    const Bytes block(proto::kFwMaxData, 0x3C);
    const auto status = [&](FirmwareCommand command, std::uint16_t address, const Bytes& data) {
        return Transact(boot, Request(command, address, data))[proto::kFwStatusOffset];
    };
    // A copy of the whole flash, so the test can show that refused commands change nothing.
    const Bytes before(boot.Flash().begin(), boot.Flash().end());
    EXPECT_EQ(status(FirmwareCommand::Write, 0x8000, block), BootLoader::kStatusNotErased);
    EXPECT_EQ(status(FirmwareCommand::Verify, 0x8000, block), BootLoader::kStatusNotErased);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), boot.Flash().begin()));

    // Two blocks erased: the first two take writes, the third does not, nor a write that reaches into it.
    ASSERT_EQ(status(FirmwareCommand::Erase, 0x8000, {2}), 0);
    EXPECT_EQ(status(FirmwareCommand::Write, 0x8000, block), 0);
    // Erasing two blocks from 0x8000 covers 0x8000..0x80FF, so this second block, at 0x8080, still
    // takes a write.
    EXPECT_EQ(status(FirmwareCommand::Write, 0x8080, block), 0);
    EXPECT_EQ(status(FirmwareCommand::Verify, 0x8080, block), 0);
    EXPECT_EQ(status(FirmwareCommand::Write, 0x8100, block), BootLoader::kStatusNotErased);
    // Starts inside the second block but runs past 0x8100 into the unerased third block, so the
    // whole write is refused.
    EXPECT_EQ(status(FirmwareCommand::Write, 0x80C0, block), BootLoader::kStatusNotErased);
    // Two bytes at 0x80FF span 0x80FF and 0x8100; the second byte lies in the unerased block.
    EXPECT_EQ(status(FirmwareCommand::Verify, 0x80FF, Bytes(2, 0)), BootLoader::kStatusNotErased);
    EXPECT_EQ(boot.Flash()[0x8100], before[0x8100]);

    // Entering again forgets what was erased.
    Transact(boot, Request(FirmwareCommand::Enter, 0, {}));
    EXPECT_EQ(status(FirmwareCommand::Write, 0x8000, block), BootLoader::kStatusNotErased);
    // 255 blocks of 0x80 bytes from 0x8000 reach 0xFF7F. A write at 0xFF00 lies inside that range,
    // while one at 0xFF80 lies past it.
    ASSERT_EQ(status(FirmwareCommand::Erase, 0x8000, {255}), 0);
    EXPECT_EQ(status(FirmwareCommand::Write, 0xFF00, block), 0);
    EXPECT_EQ(status(FirmwareCommand::Write, 0xFF80, block), BootLoader::kStatusNotErased);
}

// One refused request: name becomes the test suffix, length is the number of zero data bytes sent,
// and status is the answer expected.
struct RefusedCase
{
    const char* name;
    FirmwareCommand command;
    std::uint16_t address;
    std::size_t length;
    std::uint8_t status;
};

class BootLoaderRefuses : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(BootLoaderRefuses, WithAStatus)
{
    BootLoader boot(1);
    Arm(boot);
    Transact(boot, Request(FirmwareCommand::Enter, 0, {}));
    const auto& c = GetParam();
    const Bytes answer = Transact(boot, Request(c.command, c.address, Bytes(c.length, 0)));
    EXPECT_EQ(answer[proto::kFwStatusOffset], c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootLoaderRefuses,
    testing::Values(RefusedCase{"WriteIntoTheBootLoader", FirmwareCommand::Write, 0x7F80, 128,
                                BootLoader::kStatusBadAddress},
                    RefusedCase{"WritePastTheEnd", FirmwareCommand::Write, 0xFFC0, 128, BootLoader::kStatusBadAddress},
                    RefusedCase{"EraseElsewhere", FirmwareCommand::Erase, 0x9000, 1, BootLoader::kStatusBadAddress},
                    RefusedCase{"UnknownCommand", static_cast<FirmwareCommand>(0x8F), 0x8000, 0,
                                BootLoader::kStatusUnknownCommand}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(BootLoader, RequestWithABadChecksumIsAnsweredWithAnError)
{
    BootLoader boot(1);
    Arm(boot);
    Bytes request = Request(FirmwareCommand::Enter, 0, {});
    // Flipping the low bit of the checksum leaves every other byte valid, so only the checksum
    // check can reject the request.
    request[proto::kFwChecksumOffset] ^= 1;
    const Bytes answer = Transact(boot, request);
    EXPECT_EQ(answer[proto::kFwStatusOffset], BootLoader::kStatusBadChecksum);
    EXPECT_FALSE(boot.Running());
}

TEST(BootLoader, FaultsOfTheAnswers)
{
    BootLoader boot(1);
    Arm(boot);
    // While never ready, the loader writes no answer, so byte 1 keeps the inverted command that
    // Transact put in the buffer.
    boot.SetNeverReady(true);
    Bytes answer = Transact(boot, Request(FirmwareCommand::Enter, 0, {}));
    EXPECT_EQ(answer[1], static_cast<std::uint8_t>(~static_cast<std::uint8_t>(FirmwareCommand::Enter)));
    boot.SetNeverReady(false);

    // The injected status applies to the next Erase only; the Erase after it succeeds again.
    boot.FailNext(FirmwareCommand::Erase, 7);
    answer = Transact(boot, Request(FirmwareCommand::Erase, 0x8000, {1}));
    EXPECT_EQ(answer[proto::kFwStatusOffset], 7);
    answer = Transact(boot, Request(FirmwareCommand::Erase, 0x8000, {1}));
    EXPECT_EQ(answer[proto::kFwStatusOffset], 0);

    // Only the answer byte for 0x8005 is corrupted, so its erased neighbour at 0x8004 still reads
    // 0xFF.
    boot.CorruptVerifyAt(0x8005);
    answer = Transact(boot, Request(FirmwareCommand::Verify, 0x8000, Bytes(16, 0)));
    EXPECT_EQ(answer[proto::kFwDataOffset + 4], 0xFF);
    EXPECT_NE(answer[proto::kFwDataOffset + 5], 0xFF);

    boot.SetBadAnswerChecksum(true);
    answer = Transact(boot, Request(FirmwareCommand::Verify, 0x8000, Bytes(16, 0)));
    EXPECT_NE(answer[proto::kFwChecksumOffset], emulator::FirmwareReportChecksum(answer));
}

// The whole update as the keyboard sees it, through the emulated controller: at the end the keyboard
// leaves and comes back as a new interface with the version of the application it was given.
TEST(BootLoader, FinishRestartsTheKeyboardWithTheNewApplication)
{
    // The delay function does nothing, so the loop runs queued work without waiting for real time.
    platform::QueueEventLoop loop([](std::chrono::microseconds) {});
    emulator::EmulatedHidController controller(loop);
    auto keyboard = std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq31);
    keyboard->SetVersionNumber(3);
    const platform::HidIdentity before = controller.Plug(keyboard);
    loop.RunPending();
    // The callback accepts any device, so the first interface the controller offers is checked
    // out.
    platform::HidDevice* device = controller.CheckOutByCallback([](platform::HidDevice&) { return true; });
    ASSERT_NE(device, nullptr);

    // An immediately invoked lambda builds the full entry sequence, in order, as one list of
    // feature reports.
    for (const Bytes& report : [] {
             std::vector<Bytes> reports = {EntryReport(proto::kBootEntryFirst)};
             for (const auto& payload : proto::kBootEntryFollowing) {
                 reports.push_back(EntryReport(payload));
             }
             return reports;
         }()) {
        ASSERT_TRUE(device->SetFeature(report));
    }
    // 0x400 bytes are eight blocks of 0x80, matching the erase of 8 blocks below, and are written
    // kFwMaxData bytes at a time from 0x8000.
    const Bytes image = Application(0x400);
    std::vector<Bytes> requests = {Request(FirmwareCommand::Enter, 0, {}),
                                   Request(FirmwareCommand::Erase, 0x8000, {8})};
    for (std::size_t at = 0; at < image.size(); at += proto::kFwMaxData) {
        const Bytes block(image.begin() + static_cast<std::ptrdiff_t>(at),
                          image.begin() + static_cast<std::ptrdiff_t>(at + proto::kFwMaxData));
        requests.push_back(Request(FirmwareCommand::Write, static_cast<std::uint16_t>(0x8000 + at), block));
    }
    for (const Bytes& request : requests) {
        ASSERT_TRUE(device->SetFeature(request));
        Bytes answer(proto::kFirmwareReportLength, 0);
        answer[0] = proto::Id(proto::Feature::Firmware);
        ASSERT_TRUE(device->GetFeature(answer));
        // Each answer echoes the command of its request with status 0; a mismatch would mean an
        // answer was lost or out of step.
        ASSERT_EQ(answer[proto::kFwCommandOffset], request[proto::kFwCommandOffset]);
        ASSERT_EQ(answer[proto::kFwStatusOffset], 0);
    }
    // While the boot loader runs, the keyboard answers no commands.
    Bytes command(proto::kReportLength, 0);
    command[0] = proto::kCommandReportId;
    command[1] = 1;
    // At the HID level the output report is still written in full; only the keyboard ignores it.
    ASSERT_EQ(device->WriteFile(command), static_cast<int>(proto::kReportLength));

    ASSERT_TRUE(device->SetFeature(Request(FirmwareCommand::Finish, 0, {})));
    // Finish unplugs the interface at once, and the controller no longer maps the keyboard to any
    // device.
    EXPECT_FALSE(device->IsPluggedIn());
    EXPECT_EQ(keyboard->VersionNumber(), 0x0005);
    EXPECT_EQ(controller.DeviceOf(*keyboard), nullptr);
    // The old interface is checked back in, and two loop turns deliver the restart, so the
    // keyboard comes back under a new identity.
    controller.CheckIn(device);
    loop.RunPending();
    loop.RunPending();
    emulator::EmulatedHidDevice* after = controller.DeviceOf(*keyboard);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->Identity(), before);
    EXPECT_EQ(after->VersionNumber(), 0x0005);
    EXPECT_FALSE(keyboard->Boot().Running());
}

TEST(BootLoader, AKeyboardThatDoesNotComeBack)
{
    platform::QueueEventLoop loop([](std::chrono::microseconds) {});
    emulator::EmulatedHidController controller(loop);
    // With return after restart switched off, Finish takes the keyboard away for good; five loop
    // turns give the controller time to bring it back, and it still reports no devices.
    controller.SetReturnAfterRestart(false);
    auto keyboard = std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq47);
    controller.Plug(keyboard);
    platform::HidDevice* device = controller.CheckOutByCallback([](platform::HidDevice&) { return true; });
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->SetFeature(EntryReport(proto::kBootEntryFirst)));
    for (const auto& payload : proto::kBootEntryFollowing) {
        ASSERT_TRUE(device->SetFeature(EntryReport(payload)));
    }
    ASSERT_TRUE(device->SetFeature(Request(FirmwareCommand::Enter, 0, {})));
    ASSERT_TRUE(device->SetFeature(Request(FirmwareCommand::Finish, 0, {})));
    controller.CheckIn(device);
    for (int turn = 0; turn < 5; ++turn) {
        loop.RunPending();
    }
    EXPECT_EQ(controller.DeviceCount(), 0u);
}

} // namespace
