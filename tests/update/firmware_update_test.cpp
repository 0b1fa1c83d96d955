/*
 * Tests the firmware updater against an emulated keyboard on a manual clock: each delay the
 * keyboard asks for advances the clock, so waits of seconds cost no real time. UpdateRig plugs one
 * keyboard into an emulated controller, attaches it to an updatable model, and builds the updater
 * around that model, the service marks and a recording presenter. Tests run the update and then
 * inspect the presenter's rows and progress, the marks, and the reports logged by the keyboard,
 * often after arming a fault in its boot loader. A tampering device and controller wrap the
 * keyboard's interface to alter single answers and writes in one transaction.
 */
#include "tests/support/fake_device_services.h"
#include "tests/support/report_log.h"
#include "tests/support/synthetic_firmware.h"
#include "tests/support/updatable_model.h"
#include "tests/support/update_recorders.h"

#include "device/class_device.h"
#include "device/firmware_image.h"
#include "device/firmware_update.h"
#include "device/model_table.h"
#include "device/protocol.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace proto = device::protocol;
using device::FirmwareUpdateText;
using emulator::LoggedReport;
using proto::FirmwareCommand;
using namespace std::chrono_literals;
using Reports = std::vector<std::vector<std::uint8_t>>;

// ShowState takes an int row, so the expected sequences compare against these casts.
constexpr int kInitialising = static_cast<int>(FirmwareUpdateText::Initialising);
constexpr int kInitialFailed = static_cast<int>(FirmwareUpdateText::InitialFailed);
constexpr int kWriting = static_cast<int>(FirmwareUpdateText::Writing);
constexpr int kWriteFailed = static_cast<int>(FirmwareUpdateText::WriteFailed);
constexpr int kVerifying = static_cast<int>(FirmwareUpdateText::Verifying);
constexpr int kVerifyFailed = static_cast<int>(FirmwareUpdateText::VerifyFailed);
constexpr int kRebooting = static_cast<int>(FirmwareUpdateText::Rebooting);
constexpr int kRestartFailed = static_cast<int>(FirmwareUpdateText::RestartFailed);
constexpr int kSucceeded = static_cast<int>(FirmwareUpdateText::Succeeded);

using fwtest::RecordingPresenter;
using fwtest::ServiceMarks;

constexpr std::uint16_t kNewVersion = 0x0007;

// Builds a version-7 image with image sum 0x5A5A and the chosen end address, validated under a
// matching name; on failure it returns a default-built firmware, and Ready refuses it when its end
// address is zero.
device::ValidatedFirmware MakeFirmware(std::uint16_t endAddress)
{
    const std::vector<std::uint8_t> data =
        fwtest::MakeSyntheticFirmware({.projectName = device::kVq47Firmware.projectName,
                                       .version = kNewVersion,
                                       .imageSum = 0x5A5A,
                                       .endAddress = endAddress,
                                       .seed = 11});
    auto image = device::LoadFirmwareFromMemory(data);
    if (!image) {
        return {};
    }
    auto firmware = device::ValidateFirmware(std::move(*image),
                                             fwtest::FirmwareFileNameFor(device::kVq47Firmware, kNewVersion, 0x5A5A),
                                             device::kVq47Firmware);
    return firmware ? std::move(*firmware) : device::ValidatedFirmware{};
}

// One software keyboard plugged in and attached to its model object, and an updater for it, on manual time.
struct UpdateRig
{
    // Services get the controller and the model before the keyboard is plugged, so the attach
    // queued by Plug reaches the model during Drain.
    explicit UpdateRig(std::uint16_t endAddress = 0xF3FF) : firmware(MakeFirmware(endAddress))
    {
        services.SetHid(&controller);
        services.SetModels({&model});
        controller.SetEvents(&events);
        keyboard->SetDelay([this](std::chrono::microseconds delay) {
            services.ManualClock().Advance(static_cast<std::uint64_t>(delay.count()));
        });
        plugged = controller.Plug(keyboard) != 0;
        services.Drain();
        // Zero stands for no device when the model did not open.
        firstIdentity = model.IsOpen() ? model.HidDevice()->Identity() : 0;
    }

    // False when plugging or attaching failed or MakeFirmware gave up.
    bool Ready() const { return plugged && model.IsOpen() && firmware.endAddress != 0; }

    device::FirmwareUpdateResult Run() { return updater.Run(firmware); }

    // The firmware requests (feature 5 written) with this command, in order.
    std::vector<std::vector<std::uint8_t>> Requests(FirmwareCommand command) const
    {
        // Keeps only SetFeature reports of the firmware feature whose second byte is the command;
        // reports shorter than two bytes are dropped as well.
        std::vector<std::vector<std::uint8_t>> found = fwtest::ReportLog(*keyboard).Sets(proto::Feature::Firmware);
        std::erase_if(found, [&](const auto& report) {
            return report.size() < 2 || report[1] != static_cast<std::uint8_t>(command);
        });
        return found;
    }

    std::size_t Count(LoggedReport::Kind kind, std::uint8_t reportId) const
    {
        return fwtest::ReportLog(*keyboard).Count(kind, reportId);
    }

    // Times the whole boot-entry series began.
    std::size_t BootEntries() const
    {
        // Counts only the first report of each series (the report id followed by kBootEntryFirst),
        // so each full entry counts once however many follow-up reports it sends.
        std::vector<std::uint8_t> first = {proto::Id(proto::Feature::BootEntry)};
        first.insert(first.end(), proto::kBootEntryFirst.begin(), proto::kBootEntryFirst.end());
        const auto entries = fwtest::ReportLog(*keyboard).Sets(proto::Feature::BootEntry);
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), first));
    }

    bool FlashHoldsApplication() const
    {
        const core::Bytes flash = keyboard->Boot().Flash();
        const std::vector<std::uint8_t>& image = firmware.image.bytes;
        // Compares flash with the image from kApplicationStart through the end address inclusive;
        // bytes past it are not checked.
        return std::equal(image.begin() + proto::kApplicationStart, image.begin() + firmware.endAddress + 1,
                          flash.begin() + proto::kApplicationStart);
    }

    // The keyboard leaves the given time after the restart begins (at once with the restart command when
    // that is zero) and is plugged in again the given time after that.
    void RestartTakes(std::chrono::microseconds leaveAfter, std::chrono::microseconds backAfter)
    {
        // The controller no longer plugs the keyboard in again by itself; with a nonzero leave
        // time the keyboard also stops leaving on the restart command, so only the timers below
        // move it.
        controller.SetReturnAfterRestart(false);
        if (leaveAfter.count() > 0) {
            keyboard->SetReenumerateHandler(nullptr);
        }
        // Timers start when the Rebooting row is shown: with RestartTakes(50s, 55s) the keyboard
        // is unplugged 50 s later and plugged in again 55 s after that.
        presenter.onState = [this, leaveAfter, backAfter](int state) {
            if (state != kRebooting) {
                return;
            }
            const auto back = [this, backAfter] {
                services.At(backAfter, [this] { static_cast<void>(controller.Plug(keyboard)); });
            };
            if (leaveAfter.count() == 0) {
                back();
                return;
            }
            services.At(leaveAfter, [this, back] {
                controller.Unplug(*keyboard);
                back();
            });
        };
    }

    // Members are built in this order: the controller needs the services' loop, the events need
    // the model, and the updater holds the model, marks and presenter built before it.
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller{services.Loop()};
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard =
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
    fwtest::UpdatableModel model{services};
    fake::ModelTableEvents events{{&model}};
    ServiceMarks marks{services};
    RecordingPresenter presenter;
    device::FirmwareUpdater updater{model, marks, presenter};
    device::ValidatedFirmware firmware;
    bool plugged = false;
    platform::HidIdentity firstIdentity = 0;
};

class FirmwareUpdate : public testing::Test
{
protected:
    // Ends each test early when the rig could not attach the keyboard or build the firmware.
    void SetUp() override { ASSERT_TRUE(rig.Ready()); }

    UpdateRig rig;
};

// Pads the request to the firmware report length with zeros and puts the checksum in its last
// byte; the checksums expected below equal the low byte of the other bytes' sum, as 0x05 + 0x80 =
// 0x85 for the enter request.
std::vector<std::uint8_t> Request(std::vector<std::uint8_t> head, std::uint8_t checksum)
{
    head.resize(proto::kFirmwareReportLength, 0);
    head.back() = checksum;
    return head;
}

TEST_F(FirmwareUpdate, SuccessRestartsTheKeyboardWithTheNewVersion)
{
    ASSERT_NE(rig.keyboard->VersionNumber(), kNewVersion);
    const device::FirmwareUpdateResult result = rig.Run();

    EXPECT_TRUE(result.succeeded);
    // One attempt shows each row once.
    EXPECT_EQ(rig.presenter.states, (std::vector<int>{kInitialising, kWriting, kVerifying, kRebooting, kSucceeded}));
    EXPECT_EQ(result.lastText, kSucceeded);
    EXPECT_EQ(result.attempts, 1);
    // Enter, erase, 232 writes, 232 verifies, finish.
    EXPECT_EQ(result.transactions, 467);
    // The flash holds the application area of the image and the boot loader is no longer running.
    EXPECT_TRUE(rig.FlashHoldsApplication());
    EXPECT_FALSE(rig.keyboard->Boot().Running());

    ASSERT_TRUE(rig.model.IsOpen());
    // A different identity shows the keyboard was enumerated afresh after the restart.
    EXPECT_NE(rig.model.HidDevice()->Identity(), rig.firstIdentity);
    EXPECT_EQ(rig.model.FirmwareVersion(), kNewVersion);
    EXPECT_EQ(rig.keyboard->VersionNumber(), kNewVersion);
    // All three marks appear once, the release between begin and end.
    EXPECT_EQ(rig.marks.steps, (std::vector<std::string>{"begin", "release", "end"}));
    EXPECT_FALSE(rig.services.IsFirmwareUpdateRunning());
}

TEST_F(FirmwareUpdate, ReportsOnTheWire)
{
    ASSERT_TRUE(rig.Run().succeeded);
    const std::vector<LoggedReport>& log = rig.keyboard->Log();
    // Nine boot-entry reports come first: one first report and eight following ones.
    ASSERT_GE(log.size(), 9u);
    const std::vector<std::uint8_t> firstEntry = {0x06, 0x46, 0x57, 0x42, 0x4F, 0x4F, 0x54, 0x01};
    // The first report on the wire opens the boot entry with report id 6.
    EXPECT_EQ(log[0].bytes, firstEntry);
    for (std::size_t i = 1; i < 9; ++i) {
        ASSERT_EQ(log[i].kind, LoggedReport::Kind::SetFeature);
        std::vector<std::uint8_t> expected = {0x06};
        expected.insert(expected.end(), proto::kBootEntryFollowing[i - 1].begin(),
                        proto::kBootEntryFollowing[i - 1].end());
        EXPECT_EQ(log[i].bytes, expected) << "boot-entry report " << i;
    }
    // These nine are the only boot-entry reports of the whole run, so a successful update enters
    // the boot loader once.
    EXPECT_EQ(rig.Count(LoggedReport::Kind::SetFeature, 0x06), 9u);

    // 232 blocks of 128 bytes erased for an end address of 0xF3FF.
    EXPECT_EQ(rig.Requests(FirmwareCommand::Enter), (Reports{Request({0x05, 0x80}, 0x85)}));
    // The erase carries status 0, address 0x8000 from offset 3, length 1 and one data byte with
    // the block count 0xE8; its checksum 0xEF is the low byte of 0x05 + 0x81 + 0x80 + 0x01 + 0xE8
    // = 0x1EF.
    EXPECT_EQ(rig.Requests(FirmwareCommand::Erase),
              (Reports{Request({0x05, 0x81, 0x00, 0x00, 0x80, 0x01, 0xE8}, 0xEF)}));
    // The finish checksum is 0x05 + 0x84 + 0x32 = 0xBB.
    EXPECT_EQ(rig.Requests(FirmwareCommand::Finish), (Reports{Request({0x05, 0x84, 0x32}, 0xBB)}));

    const auto writes = rig.Requests(FirmwareCommand::Write);
    const auto verifies = rig.Requests(FirmwareCommand::Verify);
    // 0xF3FF − 0x8000 + 1 = 29696 bytes, which makes 232 blocks of 128.
    ASSERT_EQ(writes.size(), 232u);
    ASSERT_EQ(verifies.size(), 232u);
    for (std::size_t block = 0; block < writes.size(); ++block) {
        // Blocks follow each other from 0x8000 in steps of 128, and the write and the verify of a
        // block carry the same address, length and image bytes.
        const std::size_t address = 0x8000 + block * 128;
        for (const auto* request : {&writes[block], &verifies[block]}) {
            EXPECT_EQ(core::ReadU16(*request, proto::kFwAddressOffset), address);
            EXPECT_EQ((*request)[proto::kFwStatusOffset], 0);
            EXPECT_EQ((*request)[proto::kFwLengthOffset], 128);
            EXPECT_TRUE(std::equal(request->begin() + proto::kFwDataOffset, request->begin() + proto::kFwChecksumOffset,
                                   rig.firmware.image.bytes.begin() + static_cast<std::ptrdiff_t>(address)));
            EXPECT_EQ(request->back(), emulator::FirmwareReportChecksum(*request));
        }
    }
    // Every request but the finish is read back once: the keyboard answers at once.
    EXPECT_EQ(rig.Count(LoggedReport::Kind::GetFeature, 0x05), 1u + 1u + 232u + 232u);
}

TEST(FirmwareUpdateProgress, Every1024BytesThenMaximum)
{
    const struct
    {
        std::uint16_t endAddress;
        std::uint8_t eraseBlocks;
        std::vector<std::string> pass; // the progress of one write or verify pass
    } cases[] = {
        // 3000 bytes: 24 blocks, the last one of 56 bytes.
        {0x8BB7, 24, {"range 3000", "1024", "2048", "max"}},
        {0x83FF, 8, {"range 1024", "1024", "max"}},
        // 130 bytes: a block and a 2-byte rest, no step reached.
        {0x8081, 2, {"range 130", "max"}},
    };
    // Each end address gets its own rig, so the log and the progress start empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endAddress);
        UpdateRig rig(c.endAddress);
        ASSERT_TRUE(rig.Ready());
        ASSERT_TRUE(rig.Run().succeeded);
        // The write and the verify pass report the same progress, so the expected list is one pass
        // twice.
        std::vector<std::string> both = c.pass;
        both.insert(both.end(), c.pass.begin(), c.pass.end());
        EXPECT_EQ(rig.presenter.progress, both);
        const auto erases = rig.Requests(FirmwareCommand::Erase);
        ASSERT_EQ(erases.size(), 1u);
        // The block count is the length rounded up to whole 128-byte blocks: 3000 bytes need 24,
        // 1024 need 8 and 130 need 2.
        EXPECT_EQ(erases[0][proto::kFwDataOffset], c.eraseBlocks);
        EXPECT_TRUE(rig.FlashHoldsApplication());
    }
}

TEST_F(FirmwareUpdate, ProgressOfTheWholeApplicationArea)
{
    ASSERT_TRUE(rig.Run().succeeded);
    // 29696 bytes give 29 steps of 1024 before "max"; the last step equals the range and is still
    // reported.
    std::vector<std::string> pass = {"range 29696"};
    for (int step = 1; step <= 29; ++step) {
        pass.push_back(std::to_string(step * 1024));
    }
    pass.push_back("max");
    std::vector<std::string> both = pass;
    both.insert(both.end(), pass.begin(), pass.end());
    EXPECT_EQ(rig.presenter.progress, both);
}

TEST_F(FirmwareUpdate, VerifyMismatchFailsTheAttemptAndTheNextStartsWithErase)
{
    // The corruption is lifted once VerifyFailed is shown, so only the first attempt's verify
    // fails.
    rig.keyboard->Boot().CorruptVerifyAt(0x9123);
    rig.presenter.onState = [this](int state) {
        if (state == kVerifyFailed) {
            rig.keyboard->Boot().CorruptVerifyAt(std::nullopt);
        }
    };
    const device::FirmwareUpdateResult result = rig.Run();

    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(rig.presenter.states, (std::vector<int>{kInitialising, kWriting, kVerifying, kVerifyFailed, kWriting,
                                                      kVerifying, kRebooting, kSucceeded}));
    EXPECT_EQ(result.attempts, 2);
    // The retry reuses the boot loader already entered: one boot entry and one enter command, but
    // a second erase.
    EXPECT_EQ(rig.BootEntries(), 1u);
    EXPECT_EQ(rig.Requests(FirmwareCommand::Enter).size(), 1u);
    EXPECT_EQ(rig.Requests(FirmwareCommand::Erase).size(), 2u);
    // The first verify pass stopped at the block holding 0x9123.
    EXPECT_EQ(rig.Requests(FirmwareCommand::Verify).size(), (0x9123 - 0x8000) / 128 + 1 + 232u);

    // What follows the failing verify and its answer on the wire is the next attempt's erase.
    const std::vector<LoggedReport>& log = rig.keyboard->Log();
    // 0x9123 lies in the block starting at 0x8000 + 34 × 128 = 0x9100, so the failing verify
    // carries that address; with 34 blocks before it the first pass sent 35 verifies.
    const auto failing = std::find_if(log.begin(), log.end(), [](const LoggedReport& report) {
        return report.kind == LoggedReport::Kind::SetFeature && report.bytes.size() > 4 && report.bytes[0] == 5 &&
               report.bytes[1] == 0x83 && core::ReadU16(report.bytes, 3) == 0x9100;
    });
    ASSERT_NE(failing, log.end());
    ASSERT_GT(log.end() - failing, 2);
    EXPECT_EQ(failing[1].kind, LoggedReport::Kind::GetFeature);
    // Two reports on, the erase command 0x81 begins the next attempt.
    EXPECT_EQ(failing[2].bytes[1], 0x81);
}

TEST(FirmwareUpdateFaults, FailedStepsAndTheirRecovery)
{
    const struct
    {
        const char* what;
        FirmwareCommand command;
        std::uint8_t status;
        std::vector<int> states;
        std::size_t bootEntries;
    } cases[] = {
        {"enter refused once",
         FirmwareCommand::Enter,
         0x02,
         {kInitialising, kInitialFailed, kInitialising, kWriting, kVerifying, kRebooting, kSucceeded},
         2},
        {"erase refused once",
         FirmwareCommand::Erase,
         0x03,
         {kInitialising, kWriting, kWriteFailed, kWriting, kVerifying, kRebooting, kSucceeded},
         1},
        {"write refused once",
         FirmwareCommand::Write,
         0x05,
         {kInitialising, kWriting, kWriteFailed, kWriting, kVerifying, kRebooting, kSucceeded},
         1},
        {"verify status once",
         FirmwareCommand::Verify,
         0x01,
         {kInitialising, kWriting, kVerifying, kVerifyFailed, kWriting, kVerifying, kRebooting, kSucceeded},
         1},
    };
    // A fresh rig per case; FailNext has the boot loader answer one request of that command with
    // the given status, so the retry succeeds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateRig rig;
        ASSERT_TRUE(rig.Ready());
        rig.keyboard->Boot().FailNext(c.command, c.status);
        EXPECT_TRUE(rig.Run().succeeded);
        EXPECT_EQ(rig.presenter.states, c.states);
        // A refused enter command repeats the boot entry; failures after it retry within the boot
        // loader already running, so one entry suffices.
        EXPECT_EQ(rig.BootEntries(), c.bootEntries);
        EXPECT_TRUE(rig.FlashHoldsApplication());
    }
}

TEST_F(FirmwareUpdate, FiveFailedAttemptsLeaveTheLastState)
{
    // The last application byte stays corrupt in every verify, so all five attempts fail.
    rig.keyboard->Boot().CorruptVerifyAt(0xF3FF);
    const device::FirmwareUpdateResult result = rig.Run();

    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.attempts, 5);
    EXPECT_EQ(result.lastText, kVerifyFailed);
    std::vector<int> expected = {kInitialising};
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Initialising is shown once: entry succeeded in the first attempt and later attempts
        // start at writing.
        expected.insert(expected.end(), {kWriting, kVerifying, kVerifyFailed});
    }
    EXPECT_EQ(rig.presenter.states, expected);
    EXPECT_TRUE(rig.Requests(FirmwareCommand::Finish).empty());
    // The keyboard stays in its boot loader; the marks are cleared.
    EXPECT_TRUE(rig.keyboard->Boot().Running());
    // Without a restart command there is no release mark; the end mark still clears the update.
    EXPECT_EQ(rig.marks.steps, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(FirmwareUpdate, UnansweredReadsGiveUpAfter101)
{
    rig.keyboard->Boot().SetNeverReady(true);
    const std::uint64_t start = rig.services.ManualClock().Microseconds();
    const device::FirmwareUpdateResult result = rig.Run();

    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.attempts, 5);
    std::vector<int> expected;
    for (int attempt = 0; attempt < 5; ++attempt) {
        expected.insert(expected.end(), {kInitialising, kInitialFailed});
    }
    EXPECT_EQ(rig.presenter.states, expected);
    // 101 reads per attempt: the first read and 100 repeats, each attempt with its own boot entry.
    EXPECT_EQ(result.featureReads, 5 * 101);
    EXPECT_EQ(rig.Count(LoggedReport::Kind::GetFeature, 0x05), 5u * 101u);
    EXPECT_EQ(rig.BootEntries(), 5u);
    // A millisecond between reads: 100 waits for each enter command.
    const std::uint64_t elapsed = rig.services.ManualClock().Microseconds() - start;
    // The upper bound leaves room for delays beyond the 500 waits of one millisecond.
    EXPECT_GE(elapsed, 5u * 100u * 1000u);
    EXPECT_LT(elapsed, 5u * 110u * 1000u);
}

TEST_F(FirmwareUpdate, AnswerWithABadChecksumFailsAtOnce)
{
    rig.keyboard->Boot().SetBadAnswerChecksum(true);
    const device::FirmwareUpdateResult result = rig.Run();

    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.lastText, kInitialFailed);
    // One read per attempt over five attempts: an answer with a bad checksum is not read again.
    EXPECT_EQ(result.featureReads, 5);
}

TEST_F(FirmwareUpdate, AbsentKeyboardSendsNothing)
{
    // Unplugged and drained before the run, so the model has no device.
    ASSERT_TRUE(rig.controller.Unplug(*rig.keyboard));
    rig.services.Drain();
    rig.keyboard->ClearLog();
    const device::FirmwareUpdateResult result = rig.Run();

    EXPECT_FALSE(result.succeeded);
    // A single InitialFailed with no further attempts, no report sent and no marks.
    EXPECT_EQ(rig.presenter.states, (std::vector<int>{kInitialFailed}));
    EXPECT_TRUE(rig.keyboard->Log().empty());
    EXPECT_TRUE(rig.marks.steps.empty());
}

TEST_F(FirmwareUpdate, NothingIsWrittenWithoutProtocol3AndAWholeImage)
{
    const std::vector<std::uint8_t>& image = rig.firmware.image.bytes;
    const struct
    {
        const char* what;
        int protocol;
        core::Bytes image;
        std::uint16_t endAddress;
    } cases[] = {
        {"protocol 2", 2, image, 0xF3FF},
        {"image shorter than 64 KB", 3, core::Bytes(image).first(0xF400), 0xF3FF},
        {"end address 0x8000", 3, image, 0x8000},
        {"end address 0xF400", 3, image, 0xF400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate model object with the case's protocol number; Run gets the image bytes and
        // the end address directly.
        fwtest::UpdatableModel other{rig.services, c.protocol};
        // The other model object takes the keyboard over.
        rig.controller.Unplug(*rig.keyboard);
        rig.services.Drain();
        static_cast<void>(rig.controller.Plug(rig.keyboard));
        // PollAttach must report one attached keyboard before the run.
        ASSERT_EQ(other.PollAttach(), 1);
        ASSERT_TRUE(other.IsOpen());
        rig.keyboard->ClearLog();
        RecordingPresenter presenter;
        device::FirmwareUpdater updater{other, rig.marks, presenter};

        // Each case is refused before any row is shown or report sent: protocol 2, an image of
        // 0xF400 bytes though it holds the end address, and the end addresses 0x8000 and 0xF400.
        EXPECT_FALSE(updater.Run(c.image, c.endAddress).succeeded);
        EXPECT_TRUE(presenter.states.empty());
        EXPECT_TRUE(rig.keyboard->Log().empty());
    }
}

TEST_F(FirmwareUpdate, UnplugDuringWriteEndsTheUpdate)
{
    // The keyboard is told to unplug during its transfers only once writing has started.
    rig.presenter.onState = [this](int state) {
        if (state == kWriting) {
            rig.keyboard->UnplugDuringTransfer(40);
        }
    };
    const device::FirmwareUpdateResult result = rig.Run();

    EXPECT_FALSE(result.succeeded);
    // A lost keyboard ends the update after one attempt instead of retrying.
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(rig.presenter.states, (std::vector<int>{kInitialising, kWriting, kWriteFailed}));
    ASSERT_FALSE(rig.presenter.progress.empty());
    // The progress is still set to its maximum, and the marks are cleared.
    EXPECT_EQ(rig.presenter.progress.back(), "max");
    EXPECT_FALSE(rig.services.IsFirmwareUpdateRunning());
}

TEST_F(FirmwareUpdate, OwnTransfersOfTheModelStandStillMeanwhile)
{
    std::vector<std::uint8_t> description(proto::kDescriptionLength);
    // A description read works before the update, so the refusals below come from the update.
    ASSERT_TRUE(rig.model.GetFeatureReport(proto::Id(proto::Feature::Description), description));
    int checked = 0;
    rig.presenter.onState = [&](int state) {
        if (state == kWriting) {
            EXPECT_FALSE(rig.model.GetFeatureReport(proto::Id(proto::Feature::Description), description));
            EXPECT_FALSE(
                rig.model.SetFeatureReport(proto::Id(proto::Feature::MacroRecording), std::vector<std::uint8_t>{1}));
            EXPECT_FALSE(rig.model.SendCommand(static_cast<std::uint8_t>(proto::Command::Greet), 0, {}));
            // IsReady(true) still reports ready while the model's own transfers are held.
            EXPECT_TRUE(rig.model.IsReady(true));
            ++checked;
        }
    };
    const std::size_t before = rig.keyboard->Log().size();
    ASSERT_TRUE(rig.Run().succeeded);
    EXPECT_EQ(checked, 1);
    // From the start of the run on, only report ids 5 and 6 reach the keyboard.
    for (std::size_t i = before; i < rig.keyboard->Log().size(); ++i) {
        const std::uint8_t id = rig.keyboard->Log()[i].bytes[0];
        EXPECT_TRUE(id == 5 || id == 6) << "report " << int{id} << " during the update";
    }
    // After the update the model's own transfers work again.
    EXPECT_TRUE(rig.model.GetFeatureReport(proto::Id(proto::Feature::Description), description));
}

TEST(FirmwareUpdateRestart, WaitsSixtySecondsEach)
{
    const struct
    {
        const char* what;
        std::function<void(UpdateRig&)> arrange;
        bool succeeded;
    } cases[] = {
        {"never comes back", [](UpdateRig& r) { r.controller.SetReturnAfterRestart(false); }, false},
        {"comes back after 59 s", [](UpdateRig& r) { r.RestartTakes(0s, 59s); }, true},
        {"comes back after 61 s", [](UpdateRig& r) { r.RestartTakes(0s, 61s); }, false},
        // Each wait has its own 60 seconds.
        {"leaves after 50 s, back 55 s later", [](UpdateRig& r) { r.RestartTakes(50s, 55s); }, true},
        {"leaves after 61 s", [](UpdateRig& r) { r.RestartTakes(61s, 1s); }, false},
        {"never leaves", [](UpdateRig& r) { r.keyboard->SetReenumerateHandler(nullptr); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateRig rig;
        ASSERT_TRUE(rig.Ready());
        // Each case arranges its rig before the run and the clock reading.
        c.arrange(rig);
        const std::uint64_t start = rig.services.ManualClock().Microseconds();
        const device::FirmwareUpdateResult result = rig.Run();
        const std::uint64_t elapsed = rig.services.ManualClock().Microseconds() - start;

        EXPECT_EQ(result.succeeded, c.succeeded);
        EXPECT_EQ(result.lastText, c.succeeded ? kSucceeded : kRestartFailed);
        EXPECT_EQ(rig.presenter.states.back(), c.succeeded ? kSucceeded : kRestartFailed);
        // A failed restart costs one 60-second wait, whether for leaving or for coming back.
        if (!c.succeeded) {
            EXPECT_GE(elapsed, 60'000'000u);
            EXPECT_LT(elapsed, 61'000'000u);
        }
        // After the restart command the model is free to talk to whatever keyboard is there.
        EXPECT_EQ(rig.marks.steps, (std::vector<std::string>{"begin", "release", "end"}));
    }
}

// The keyboard's interface with the answers of the wire changed on their way back, to show how the updater
// takes answers no keyboard of ours gives.
class TamperedDevice final : public platform::HidDevice
{
public:
    // Forwards every call to the wrapped device except the feature length, answers and writes
    // changed by the fields below.
    explicit TamperedDevice(platform::HidDevice& inner) : inner_(inner) {}

    platform::HidIdentity Identity() const override { return inner_.Identity(); }
    bool IsPluggedIn() const override { return inner_.IsPluggedIn(); }
    bool IsCheckedOut() const override { return inner_.IsCheckedOut(); }
    std::uint16_t VendorId() const override { return inner_.VendorId(); }
    std::uint16_t ProductId() const override { return inner_.ProductId(); }
    std::uint16_t VersionNumber() const override { return inner_.VersionNumber(); }
    std::string GetProductName() const override { return inner_.GetProductName(); }
    std::string Location() const override { return inner_.Location(); }
    platform::HidCaps GetCaps() const override
    {
        platform::HidCaps caps = inner_.GetCaps();
        if (featureLength) {
            caps.featureReportByteLength = *featureLength;
        }
        return caps;
    }
    std::optional<std::vector<platform::HidValueCaps>> GetValueCaps(platform::HidReportType type) const override
    {
        return inner_.GetValueCaps(type);
    }
    int WriteFile(core::Bytes report) override { return inner_.WriteFile(report); }
    bool GetFeature(core::MutableBytes report) override
    {
        const bool answered = inner_.GetFeature(report);
        // Only answers the keyboard gave are altered; a failed read passes through unchanged.
        if (answered && tamperAnswer) {
            tamperAnswer(report);
        }
        return answered;
    }
    bool SetFeature(core::Bytes report) override
    {
        if (refusedWrites > 0) {
            --refusedWrites;
            return false;
        }
        return inner_.SetFeature(report);
    }

    platform::HidDevice& Inner() { return inner_; }

    // When set, replaces the feature report length the caps report.
    std::optional<std::uint16_t> featureLength;
    // Applied to each answer the inner device gave.
    std::function<void(core::MutableBytes)> tamperAnswer;
    // Number of next SetFeature calls that fail without reaching the keyboard.
    int refusedWrites = 0;

private:
    platform::HidDevice& inner_;
};

class TamperingController final : public platform::HidController
{
public:
    explicit TamperingController(platform::HidController& inner) : inner_(inner) {}

    void SetEvents(platform::HidEvents* events) override { inner_.SetEvents(events); }
    void Enumerate() override { inner_.Enumerate(); }
    platform::HidDevice* CheckOutByCallback(const CheckOutCallback& accept) override
    {
        // Wraps the device of each checkout; a new checkout replaces the previous wrapper.
        platform::HidDevice* device = inner_.CheckOutByCallback(accept);
        if (device == nullptr) {
            return nullptr;
        }
        wrapper = std::make_unique<TamperedDevice>(*device);
        return wrapper.get();
    }
    void CheckIn(platform::HidDevice*& device) override
    {
        // The inner controller gets back its own device, never the wrapper; the caller's pointer
        // is nulled in both branches.
        if (wrapper && device == wrapper.get()) {
            platform::HidDevice* inner = &wrapper->Inner();
            inner_.CheckIn(inner);
        } else {
            inner_.CheckIn(device);
        }
        device = nullptr;
    }
    void Release(platform::HidDevice& device) override
    {
        // Release maps the wrapper to its inner device in the same way as CheckIn.
        inner_.Release(wrapper && &device == wrapper.get() ? wrapper->Inner() : device);
    }

    std::unique_ptr<TamperedDevice> wrapper;

private:
    platform::HidController& inner_;
};

// The rig's keyboard plugged in again, so that its model takes it through the tampering controller.
struct TamperedRig
{
    TamperedRig()
    {
        // The services switch to the tampering controller before the keyboard is plugged in again,
        // so the model's new checkout goes through it and gets the wrapper.
        rig.services.SetHid(&tampering);
        rig.controller.Unplug(*rig.keyboard);
        rig.services.Drain();
        static_cast<void>(rig.controller.Plug(rig.keyboard));
        rig.services.Drain();
        // Cleared so that the log shows only what the test sends.
        rig.keyboard->ClearLog();
    }

    // True only when the model's device is the wrapper itself.
    bool Ready() { return rig.model.IsOpen() && tampering.wrapper && rig.model.HidDevice() == tampering.wrapper.get(); }

    UpdateRig rig;
    // Declared after rig, so rig.controller exists when this controller is built.
    TamperingController tampering{rig.controller};
};

TEST(FirmwareUpdateInterface, ShortFeatureReportsRefusedBeforeAnythingIsSent)
{
    TamperedRig t;
    ASSERT_TRUE(t.Ready());
    // With a feature length of 134 the run shows InitialFailed alone and sends nothing.
    t.tampering.wrapper->featureLength = 134;

    const device::FirmwareUpdateResult result = t.rig.Run();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(t.rig.presenter.states, (std::vector<int>{kInitialFailed}));
    EXPECT_TRUE(t.rig.keyboard->Log().empty());
}

TEST(FirmwareUpdateInterface, AnswersTakenOrRefused)
{
    using Tamper = std::function<void(core::MutableBytes)>;
    // Writes a fresh checksum at byte 134, so a changed answer still has a matching checksum.
    const auto resum = [](core::MutableBytes answer) { answer[134] = emulator::FirmwareReportChecksum(answer); };
    const struct
    {
        const char* what;
        Tamper tamper;
        int refusedWrites;
        // Transaction's return: the answer's status byte, or -1 when the answer or the write is
        // refused.
        int result;
        int reads;
        int writes;
    } cases[] = {
        // Without boot entry the boot loader refuses a write with its "not running" status.
        {"status of the answer", nullptr, 0, emulator::BootLoader::kStatusNotRunning, 1, 1},
        {"status changed, checksum kept", [](core::MutableBytes a) { a[2] = 0; }, 0, -1, 1, 1},
        {"status changed, checksum made right",
         [resum](core::MutableBytes a) {
             a[2] = 0;
             resum(a);
         },
         0, 0, 1, 1},
        {"other address",
         [resum](core::MutableBytes a) {
             a[3] ^= 1;
             resum(a);
         },
         0, -1, 1, 1},
        {"other length",
         [resum](core::MutableBytes a) {
             a[5] = 127;
             resum(a);
         },
         0, -1, 1, 1},
        {"other report id", [](core::MutableBytes a) { a[0] = 6; }, 0, -1, 101, 1},
        {"other command", [](core::MutableBytes a) { a[1] = 0x83; }, 0, -1, 101, 1},
        {"writes refused 100 times", nullptr, 100, emulator::BootLoader::kStatusNotRunning, 1, 101},
        {"writes refused 101 times", nullptr, 101, -1, 0, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TamperedRig t;
        ASSERT_TRUE(t.Ready());
        t.tampering.wrapper->tamperAnswer = c.tamper;
        t.tampering.wrapper->refusedWrites = c.refusedWrites;

        std::vector<std::uint8_t> block(128, 0x11);
        const std::uint64_t start = t.rig.services.ManualClock().Microseconds();
        // A single Write of one 128-byte block at 0x8000, sent without any boot entry.
        EXPECT_EQ(t.rig.updater.Transaction(FirmwareCommand::Write, 0x8000, block), c.result);
        // An answer with another report id or command is read again up to 101 times, while a wrong
        // checksum, address or length fails after the first read; 101 refused writes leave nothing
        // to read.
        EXPECT_EQ(t.rig.updater.Counters().featureReads, c.reads);
        EXPECT_EQ(t.rig.updater.Counters().featureWrites, c.writes);
        // A millisecond before every repeated write or read.
        const std::uint64_t retries = static_cast<std::uint64_t>(c.writes - 1 + std::max(c.reads - 1, 0));
        // For writes refused 100 times: 100 repeated writes and no repeated read, so at least 100
        // ms pass.
        EXPECT_GE(t.rig.services.ManualClock().Microseconds() - start, retries * 1000);
    }
}

} // namespace
