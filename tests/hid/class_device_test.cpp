/*
 * Tests the HID side of TClassDevice through fake::TestModel, wired to an EmulatedHidController, a
 * SoftwareKeyboard and FakeDeviceServices, whose manual clock and loop stand in for time and
 * events. A Plug or Unplug only reaches the model when services.Drain runs; ModelTableEvents then
 * records one result per change: 1 attached, 0 unchanged, -1 detached. After that, SendCommand,
 * GetFeatureReport and SetFeatureReport pass through the checked-out interface into the keyboard's
 * log. The tests pin down the rules the model keeps: transfers at least 2 ms apart, waits that
 * pump the loop, a 5 s command timeout, a run of failed transfers that drops the interface, a
 * supported firmware range, demo mode, and page and profile selection.
 */
#include "tests/support/caught_log.h"
#include "tests/support/fake_device_services.h"
#include "tests/support/test_model.h"

#include "core/log.h"
#include "device/class_device.h"
#include "device/protocol.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace proto = device::protocol;
using emulator::LoggedReport;
using emulator::SoftwareKeyboard;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// One model object of the VQ47 identity, an emulated controller and one software keyboard, wired as the
// main window wires them.
class ClassDeviceTest : public testing::Test
{
protected:
    // The members are initialized in declaration order, so services must come first: controller
    // and model both take it. model must be declared before events, whose list holds &model.
    ClassDeviceTest() : controller(services.Loop()), events({&model})
    {
        services.SetHid(&controller);
        services.SetModels({&model});
        controller.SetEvents(&events);
    }

    // Plugs the keyboard in and lets the device change reach the model.
    void Attach()
    {
        // The plug only queues a device change; Drain delivers it so that the model attaches and
        // checks out the interface.
        controller.Plug(keyboard);
        services.Drain();
        ASSERT_TRUE(model.IsOpen());
        // Attaching itself reads feature reports, so the log is cleared to leave only the test's
        // own transfers in it.
        keyboard->ClearLog();
    }
    std::uint64_t Now() { return services.Clock().Microseconds(); }

    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    fake::TestModel model{services, device::ModelKind::Vq47};
    fake::ModelTableEvents events;
    std::shared_ptr<SoftwareKeyboard> keyboard = std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq47);
};

TEST_F(ClassDeviceTest, AttachReadsTheInterfaceAndCountsTheGeneration)
{
    // One change and one result: 1 means the model took the interface.
    controller.Plug(keyboard);
    services.Drain();
    ASSERT_EQ(events.results, std::vector<int>{1});
    EXPECT_TRUE(model.IsOpen());
    EXPECT_EQ(model.AttachCount(), 1);
    EXPECT_EQ(model.FirmwareVersion(), keyboard->VersionNumber());
    EXPECT_EQ(model.ProductName(), keyboard->ProductName());
    EXPECT_TRUE(model.FirmwareSupported());
    EXPECT_TRUE(model.EverAttached());
    EXPECT_EQ(model.attached, 1);

    // A later change with the keyboard still there changes nothing.
    controller.Plug(std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq31));
    services.Drain();
    EXPECT_EQ(events.results.back(), 0);
    EXPECT_EQ(model.attached, 1);
}

TEST_F(ClassDeviceTest, OfAKeyboardsInterfacesOnlyTheVendorCollectionIsClaimed)
{
    // The keyboard then exposes three interfaces, and the model must pick the vendor collection
    // among them.
    keyboard->SetAllInterfaces(true);
    controller.Plug(keyboard);
    services.Drain();
    ASSERT_TRUE(model.IsOpen());
    const auto interfaces = controller.InterfacesOf(*keyboard);
    ASSERT_EQ(interfaces.size(), 3u);
    // The boot keyboard and consumer control come first, as the system lists them; both are left alone.
    EXPECT_EQ(interfaces[0]->GetCaps().usagePage, 0x01);
    EXPECT_EQ(interfaces[0]->GetCaps().usage, 0x06);
    EXPECT_EQ(interfaces[1]->GetCaps().usagePage, 0x0C);
    EXPECT_EQ(interfaces[1]->GetCaps().usage, 0x01);
    EXPECT_FALSE(interfaces[0]->IsCheckedOut());
    EXPECT_FALSE(interfaces[1]->IsCheckedOut());
    EXPECT_EQ(model.HidDevice(), interfaces[2]);
    EXPECT_TRUE(interfaces[2]->IsCheckedOut());

    // Unplugged, the keyboard takes all of them along.
    controller.Unplug(*keyboard);
    services.Drain();
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(controller.DeviceCount(), 0u);
}

TEST_F(ClassDeviceTest, ARunOfFailedTransfersLetsTheInterfaceGoAndTheKeyboardIsAttachedAfresh)
{
    Attach();
    const auto first = model.HidDevice()->Identity();
    // Held in an optional so that reset ends the capture before the drain further down.
    std::optional<fwtest::CaughtLog> log(std::in_place);
    const std::vector<std::string>& said = log->lines;
    keyboard->SetFeatureTransfersFail(true);
    std::array<std::uint8_t, proto::kMemoryStatusLength> status{};
    const std::uint8_t statusId = proto::Id(proto::Feature::MemoryStatus);
    // kFailedTransferRun - 1 failures in a row still keep the interface open.
    for (int i = 1; i < device::kFailedTransferRun; ++i) {
        EXPECT_FALSE(model.GetFeatureReport(statusId, status));
        EXPECT_TRUE(model.IsOpen()) << i;
    }
    // A success in between starts the run again.
    keyboard->SetFeatureTransfersFail(false);
    EXPECT_TRUE(model.GetFeatureReport(statusId, status));
    keyboard->SetFeatureTransfersFail(true);
    for (int i = 1; i < device::kFailedTransferRun; ++i) {
        EXPECT_FALSE(model.GetFeatureReport(statusId, status));
    }
    EXPECT_TRUE(model.IsOpen());
    EXPECT_TRUE(said.empty());
    // This is failure number kFailedTransferRun in a row: the interface is let go and a single log
    // line says the keyboard stopped answering.
    EXPECT_FALSE(model.GetFeatureReport(statusId, status));
    EXPECT_FALSE(model.IsOpen());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("stopped answering"), std::string::npos);
    log.reset();

    keyboard->SetFeatureTransfersFail(false);
    // Once transfers work again, the next drain attaches the same keyboard afresh under a new
    // identity, so the model counts one detach and a second attach.
    services.Drain();
    ASSERT_TRUE(model.IsOpen());
    EXPECT_NE(model.HidDevice()->Identity(), first);
    EXPECT_EQ(model.detached, 1);
    EXPECT_EQ(model.attached, 2);
    EXPECT_TRUE(model.GetFeatureReport(statusId, status));
}

TEST_F(ClassDeviceTest, ACallOnTheInterfaceRefusesAnotherWhileItsWaitRunsTheLoop)
{
    Attach();
    // The stall keeps the first transfer busy for 30 ms, and the model fills that wait by running
    // the loop.
    keyboard->SetFeatureStall(milliseconds(30));
    std::array<std::uint8_t, proto::kMemoryStatusLength> status{};
    const std::uint8_t statusId = proto::Id(proto::Feature::MemoryStatus);
    bool nestedRan = false;
    bool nestedResult = true;
    // Past the gap between transfers, so that the first turn of the loop is the one inside the call.
    services.ManualClock().Advance(10'000);
    services.Loop().Post([&] {
        std::array<std::uint8_t, proto::kMemoryStatusLength> nested{};
        // Runs inside the outer call's wait; the model refuses this nested transfer, so the
        // keyboard logs only the outer one.
        nestedResult = model.GetFeatureReport(statusId, nested);
        nestedRan = true;
    });
    EXPECT_TRUE(model.GetFeatureReport(statusId, status));
    EXPECT_TRUE(nestedRan);
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(keyboard->Log().size(), 1u);
    EXPECT_TRUE(model.IsOpen());
}

TEST_F(ClassDeviceTest, AKeyboardOfAnotherModelIsNotTaken)
{
    controller.Plug(std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq31));
    services.Drain();
    EXPECT_EQ(events.results, std::vector<int>{0});
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(model.attached, 0);
}

TEST_F(ClassDeviceTest, CommandIsWrittenAsOneOutputReportAndAcknowledged)
{
    Attach();
    const std::vector<std::uint8_t> data = {0x11, 0x22, 0x33};
    ASSERT_TRUE(model.SendCommand(34, 0xA1B2, data));
    EXPECT_EQ(model.LastAck(), 34);
    EXPECT_FALSE(model.IsBusy());

    const auto sent = keyboard->OutputReports();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::uint8_t> expected(proto::kReportLength, 0);
    // Layout of the output report: ID 8, command 34, address 0xA1B2 low byte first, length 3, then
    // the data; the rest is zero.
    expected[0] = 8;
    expected[1] = 34;
    expected[2] = 0xB2;
    expected[3] = 0xA1;
    expected[4] = 3;
    expected[5] = 0x11;
    expected[6] = 0x22;
    expected[7] = 0x33;
    EXPECT_EQ(sent[0], expected);
}

TEST_F(ClassDeviceTest, AnAnswerForAnotherCommandDoesNotCompleteTheWait)
{
    Attach();
    // The keyboard never acknowledges command 2, so only the timeout can end this wait.
    keyboard->SetSilentCommand(2);
    const std::uint64_t start = Now();
    // Other reports arrive during the wait: an acknowledgement of command 1 and a state report.
    services.At(milliseconds(100), [&] { keyboard->SendReport({8, 1}); });
    services.At(milliseconds(200), [&] { keyboard->SendStateReport(); });

    EXPECT_FALSE(model.SendCommand(2, 0, {}));
    // The wait runs the full 5 s timeout despite both reports having arrived.
    EXPECT_GE(Now() - start, 5'000'000u);
    // Both were handled by the model while it waited.
    ASSERT_EQ(model.handled.size(), 2u);
    EXPECT_EQ(model.handled[0][0], 1);
    EXPECT_EQ(model.handled[1][0], proto::kStateReport);
}

TEST_F(ClassDeviceTest, TimeOutAfterFiveSecondsWhileTheLoopKeepsServingEvents)
{
    Attach();
    keyboard->SetAcknowledging(false);
    int ticks = 0;
    auto timer = services.CreateTimer([&] { ++ticks; });
    // The wait advances the clock through 5 s, so an interval of 1000 fires exactly five times.
    timer->Start(1000);
    const std::uint64_t start = Now();

    EXPECT_FALSE(model.SendCommand(1, 0, {}));
    const std::uint64_t waited = Now() - start;
    EXPECT_GE(waited, 5'000'000u);
    // The timeout ends within 10 ms after 5 s, so the wait does not overshoot.
    EXPECT_LT(waited, 5'010'000u);
    // The timer ran during the wait: at 1, 2, 3, 4 and 5 seconds.
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(model.IsBusy());
}

TEST_F(ClassDeviceTest, WaitEndsWhenTheProgramEnds)
{
    Attach();
    keyboard->SetAcknowledging(false);
    const std::uint64_t start = Now();
    // Termination at 300 ms ends the wait early, well within the 400 ms bound, instead of letting
    // it run for 5 s.
    services.At(milliseconds(300), [&] { services.SetTerminating(true); });
    EXPECT_FALSE(model.SendCommand(1, 0, {}));
    EXPECT_LT(Now() - start, 400'000u);
}

struct CommandSizeCase
{
    // dataBytes is the size of the command's data; sent is whether SendCommand should accept it.
    std::size_t dataBytes;
    bool sent;
};

class CommandSize : public ClassDeviceTest, public testing::WithParamInterface<CommandSizeCase>
{
};

TEST_P(CommandSize, OnlyWhatFitsTheOutputReportIsSent)
{
    Attach();
    const std::vector<std::uint8_t> data(GetParam().dataBytes, 0x5A);
    EXPECT_EQ(model.SendCommand(33, 0, data), GetParam().sent);
    // A refused command never touches the keyboard.
    EXPECT_EQ(keyboard->Log().size(), GetParam().sent ? 1u : 0u);
    EXPECT_FALSE(model.IsBusy());
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandSize,
                         testing::Values(CommandSizeCase{0, true}, CommandSizeCase{59, true},
                                         CommandSizeCase{60, false}, CommandSizeCase{251, false},
                                         CommandSizeCase{252, false}));

enum class Replug
{
    No,
    Yes,
};

class UnplugDuringWait : public ClassDeviceTest, public testing::WithParamInterface<Replug>
{
};

TEST_P(UnplugDuringWait, FailsTheCommand)
{
    Attach();
    keyboard->SetAcknowledging(false);
    const std::uint64_t start = Now();
    // Both scheduled actions fall at 50 ms, so the unplug runs first and the replug follows before
    // the model looks again.
    services.At(milliseconds(50), [&] { controller.Unplug(*keyboard); });
    if (GetParam() == Replug::Yes) {
        // Back before the wait looks again, and acknowledging the command as if nothing had happened.
        services.At(milliseconds(50), [&] {
            controller.Plug(keyboard);
            keyboard->SetAcknowledging(true);
            services.Drain();
            // An acknowledgement of command 1 arrives on the new interface, yet the command still
            // fails because its interface went away.
            keyboard->SendReport({8, 1});
        });
    }
    EXPECT_FALSE(model.SendCommand(1, 0, {}));
    EXPECT_LT(Now() - start, 100'000u);
    EXPECT_FALSE(model.IsBusy());
    if (GetParam() == Replug::Yes) {
        services.Drain();
        // The replugged keyboard is attached on the next drain as a second attach.
        EXPECT_EQ(model.AttachCount(), 2);
        EXPECT_TRUE(model.IsOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnplugDuringWait, testing::Values(Replug::No, Replug::Yes));

TEST_F(ClassDeviceTest, UnplugInTheMiddleOfATransferFailsIt)
{
    Attach();
    // The keyboard unplugs during its first transfer, so the read fails and the buffer keeps its
    // 0xAA fill.
    keyboard->UnplugDuringTransfer(1);
    std::vector<std::uint8_t> description(proto::kDescriptionLength, 0xAA);
    EXPECT_FALSE(model.GetFeatureReport(proto::Id(proto::Feature::Description), description));
    EXPECT_EQ(description, std::vector<std::uint8_t>(proto::kDescriptionLength, 0xAA));
    services.Drain();
    EXPECT_FALSE(model.IsOpen());
    // The drain delivers the unplug: a detach result, and the firmware version reset to -1.
    EXPECT_EQ(events.results.back(), -1);
    EXPECT_EQ(model.detached, 1);
    EXPECT_EQ(model.FirmwareVersion(), -1);
}

TEST_F(ClassDeviceTest, FeatureReadCopiesTheAnswer)
{
    Attach();
    std::vector<std::uint8_t> description(proto::kDescriptionLength, 0);
    ASSERT_TRUE(model.GetFeatureReport(proto::Id(proto::Feature::Description), description));
    // Rows 8 and columns 13 are what the VQ47 software keyboard reports in its description.
    EXPECT_EQ(description[proto::kDescRowsOffset], 8);
    EXPECT_EQ(description[proto::kDescColumnsOffset], 13);
    const auto& log = keyboard->Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, LoggedReport::Kind::GetFeature);
    // The transfer carries the report ID in front of the data, one byte more than the description.
    EXPECT_EQ(log[0].bytes.size(), proto::kDescriptionLength + 1);
}

TEST_F(ClassDeviceTest, FeatureAnswerWithAForeignReportIdFailsAndCopiesNothing)
{
    Attach();
    // The keyboard answers the Description request with the KeyMap report ID, so the model must
    // reject the answer.
    keyboard->SetForeignAnswer(proto::Id(proto::Feature::Description), proto::Id(proto::Feature::KeyMap));
    std::vector<std::uint8_t> description(proto::kDescriptionLength, 0xAA);
    EXPECT_FALSE(model.GetFeatureReport(proto::Id(proto::Feature::Description), description));
    EXPECT_EQ(description, std::vector<std::uint8_t>(proto::kDescriptionLength, 0xAA));
}

TEST_F(ClassDeviceTest, ShortFeatureAnswerFails)
{
    Attach();
    // Asking for more than the keyboard's report holds: the answer comes back short.
    std::vector<std::uint8_t> data(proto::kDescriptionLength + 4, 0xAA);
    EXPECT_FALSE(model.GetFeatureReport(proto::Id(proto::Feature::Description), data));
    EXPECT_EQ(data, std::vector<std::uint8_t>(proto::kDescriptionLength + 4, 0xAA));
}

TEST_F(ClassDeviceTest, FeatureWriteSendsIdAndData)
{
    Attach();
    ASSERT_TRUE(model.SetFeatureReport(proto::Id(proto::Feature::MacroRecording), std::vector<std::uint8_t>{1}));
    EXPECT_TRUE(keyboard->MacroRecording());
    ASSERT_EQ(keyboard->Log().size(), 1u);
    EXPECT_EQ(keyboard->Log()[0].bytes, (std::vector<std::uint8_t>{proto::Id(proto::Feature::MacroRecording), 1}));
    // An empty write is refused before the keyboard sees it.
    EXPECT_FALSE(model.SetFeatureReport(proto::Id(proto::Feature::MacroRecording), {}));
    EXPECT_EQ(keyboard->Log().size(), 1u);
}

TEST_F(ClassDeviceTest, LargeFeatureBuffersAreAllocated)
{
    Attach();
    // The 2000-byte report does not exist: the keyboard stalls, but the transfer happened with the right size.
    std::vector<std::uint8_t> data(2000, 0);
    // 0x70 goes out as the report ID, and the transfer size follows the caller's buffer.
    EXPECT_FALSE(model.GetFeatureReport(0x70, data));
    ASSERT_EQ(keyboard->Log().size(), 1u);
    EXPECT_EQ(keyboard->Log()[0].bytes.size(), 2001u);
    EXPECT_EQ(keyboard->Log()[0].bytes[0], 0x70);
}

TEST_F(ClassDeviceTest, TransfersOfOneObjectAreAtLeastTwoMillisecondsApart)
{
    Attach();
    std::vector<std::uint64_t> starts;
    // With 1 µs of latency and each transfer's start recorded, only the model's gap can space the
    // transfers.
    keyboard->SetLatency(microseconds(1));
    keyboard->SetDelay([&](microseconds) { starts.push_back(Now()); });

    std::vector<std::uint8_t> status(1);
    ASSERT_TRUE(model.SendCommand(1, 0, {}));
    ASSERT_TRUE(model.GetFeatureReport(proto::Id(proto::Feature::MemoryStatus), status));
    ASSERT_TRUE(model.SetFeatureReport(proto::Id(proto::Feature::MacroRecording), std::vector<std::uint8_t>{0}));
    ASSERT_TRUE(model.GetFeatureReport(proto::Id(proto::Feature::MemoryStatus), status));
    ASSERT_TRUE(model.SendCommand(1, 0, {}));
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 2000u) << "between transfer " << i - 1 << " and " << i;
    }
    // The gap is waited for, not more.
    EXPECT_LT(starts.back() - starts.front(), 4 * 2000u + 1000u);
}

TEST_F(ClassDeviceTest, GapIsWaitedByPumpingTheLoop)
{
    Attach();
    ASSERT_TRUE(model.SetFeatureReport(proto::Id(proto::Feature::MacroRecording), std::vector<std::uint8_t>{0}));
    bool served = false;
    services.Loop().Post([&] { served = true; });
    // Sent at once after the first write, so it must wait for the gap; the posted task running
    // during that wait shows the wait pumps the loop.
    ASSERT_TRUE(model.SetFeatureReport(proto::Id(proto::Feature::MacroRecording), std::vector<std::uint8_t>{0}));
    EXPECT_TRUE(served);
}

struct VersionCase
{
    // The keyboard's version number, and whether the model should treat it as supported.
    std::uint16_t version;
    bool supported;
};

class FirmwareRange : public ClassDeviceTest, public testing::WithParamInterface<VersionCase>
{
};

TEST_P(FirmwareRange, KeyboardOutsideTheRangeIsAttachedButInert)
{
    keyboard->SetVersionNumber(GetParam().version);
    controller.Plug(keyboard);
    services.Drain();
    // Even outside the range, the model takes the keyboard (result 1) and stays open.
    ASSERT_EQ(events.results, std::vector<int>{1});
    EXPECT_TRUE(model.IsOpen());
    EXPECT_EQ(model.FirmwareVersion(), GetParam().version);
    EXPECT_EQ(model.FirmwareSupported(), GetParam().supported);
    keyboard->ClearLog();

    std::vector<std::uint8_t> description(proto::kDescriptionLength);
    // Outside the range every transfer is refused before the keyboard sees it, so the log stays
    // empty.
    EXPECT_EQ(model.SendCommand(1, 0, {}), GetParam().supported);
    EXPECT_EQ(model.GetFeatureReport(proto::Id(proto::Feature::Description), description), GetParam().supported);
    EXPECT_EQ(keyboard->Log().empty(), !GetParam().supported);

    model.handled.clear();
    keyboard->PressLaunchKey(0x1234);
    services.Drain();
    EXPECT_EQ(model.handled.size(), GetParam().supported ? 1u : 0u);
    // An input report from an unsupported keyboard is counted as dropped instead of being handled.
    EXPECT_EQ(events.dropped, GetParam().supported ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirmwareRange,
                         testing::Values(VersionCase{0, false}, VersionCase{1, true}, VersionCase{153, true},
                                         VersionCase{154, false}));

TEST_F(ClassDeviceTest, DemoModeIsPresentAtEveryPollAndSendsNothing)
{
    model.SetDemo(true);
    for (int poll = 1; poll <= 3; ++poll) {
        // In demo mode every poll reports the keyboard as present and bumps the fake's attached
        // counter. AttachCount stays 0 and the model never opens an interface.
        EXPECT_EQ(model.PollAttach(), 1);
        EXPECT_EQ(model.attached, poll);
    }
    EXPECT_FALSE(model.IsOpen());
    EXPECT_TRUE(model.IsDemo());
    EXPECT_TRUE(model.FirmwareSupported());
    // Demo counts as ready only when IsReady is asked with false.
    EXPECT_TRUE(model.IsReady(false));
    EXPECT_FALSE(model.IsReady(true));
    std::vector<std::uint8_t> data(proto::kDescriptionLength);
    EXPECT_FALSE(model.SendCommand(1, 0, {}));
    EXPECT_FALSE(model.GetFeatureReport(proto::Id(proto::Feature::Description), data));
    EXPECT_FALSE(model.SetFeatureReport(proto::Id(proto::Feature::MacroRecording), std::vector<std::uint8_t>{1}));
    EXPECT_EQ(model.AttachCount(), 0);
}

TEST_F(ClassDeviceTest, NegativeIdsMakeADemoOnlyObject)
{
    // The TestModel's IDs are not negative, so it is not a demo object.
    fake::TestModel negative(services, device::ModelKind::Vq47);
    EXPECT_FALSE(negative.IsDemo());
    // Implements just the overrides TClassDevice needs, so the constructor's negative ID is what
    // alone decides demo mode.
    class DemoOnly final : public device::TClassDevice
    {
    public:
        explicit DemoOnly(device::DeviceServices& withServices) : TClassDevice(withServices, -1, 0x8584) {}
        std::uint8_t CommandReportId() const override { return 8; }
        void DeleteSettingsFiles() override {}
        std::string DeviceImagePath() const override { return {}; }
        std::string DisplayName() const override { return {}; }
        std::uint32_t DeviceCategory() const override { return 1; }
        std::uint16_t MinFirmwareVersion() const override { return 0; }
        std::uint16_t MaxFirmwareVersion() const override { return 0xFFFF; }
        std::string ProfileFileExtension() const override { return {}; }
        std::string ProfileFileTitle() const override { return {}; }
        bool SupportsFirmwareUpdate() const override { return false; }
        int FirmwareProtocol() const override { return 0; }
        std::string FirmwareFilePattern() const override { return {}; }
        std::string FirmwareFilePrefix() const override { return {}; }
        bool ParseFirmwareFileName(const std::string&, std::uint16_t&, std::uint16_t&) const override { return false; }
    } demoOnly(services);
    EXPECT_TRUE(demoOnly.IsDemo());
    EXPECT_EQ(demoOnly.PollAttach(), 1);
}

TEST_F(ClassDeviceTest, SecondKeyboardOfTheModelIsTakenInTheSamePollTheFirstLeaves)
{
    auto second = std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq47);
    const auto firstId = controller.Plug(keyboard);
    services.Drain();
    // The second keyboard of the model arrives while the first is held, so this change gets the
    // result 0 and the first keeps the interface.
    const auto secondId = controller.Plug(second);
    services.Drain();
    ASSERT_EQ(model.HidDevice()->Identity(), firstId);
    EXPECT_EQ(events.results, (std::vector<int>{1, 0}));

    controller.Unplug(*keyboard);
    // In that same drain, the first keyboard's departure hands the model over to the second
    // keyboard, which gives the result 1, not -1.
    services.Drain();
    EXPECT_EQ(events.results.back(), 1);
    ASSERT_TRUE(model.IsOpen());
    EXPECT_EQ(model.HidDevice()->Identity(), secondId);
    EXPECT_EQ(model.detached, 1);
    EXPECT_EQ(model.attached, 2);
    EXPECT_EQ(model.AttachCount(), 2);
    EXPECT_EQ(controller.DeviceCount(), 1u);
}

TEST_F(ClassDeviceTest, DetachResetsTheKeyboardState)
{
    Attach();
    model.SetDataLoaded(true);
    model.SetProgramPath(2, u"/usr/bin/game");
    // The detach clears firmware version, product name, loaded data and program paths. The model
    // also returns its interface, so the controller counts no devices.
    controller.Unplug(*keyboard);
    services.Drain();
    EXPECT_EQ(events.results.back(), -1);
    EXPECT_EQ(model.HidDevice(), nullptr);
    EXPECT_EQ(model.FirmwareVersion(), -1);
    EXPECT_TRUE(model.ProductName().empty());
    EXPECT_FALSE(model.DataLoaded());
    EXPECT_TRUE(model.ProgramPath(2).empty());
    EXPECT_EQ(model.detached, 1);
    // The unplugged interface was returned to the controller and forgotten.
    EXPECT_EQ(controller.DeviceCount(), 0u);
}

TEST_F(ClassDeviceTest, InputReportsReachOnlyTheObjectHoldingTheInterface)
{
    Attach();
    // Report ID 8 with data starting at 99: the model handles it and takes the first data byte as
    // the last acknowledgement.
    keyboard->SendReport({8, 99, 1, 2, 3});
    services.Drain();
    ASSERT_EQ(model.handled.size(), 1u);
    EXPECT_EQ(model.handled[0][0], 99);
    EXPECT_EQ(model.LastAck(), 99);

    // A report from another interface, and one the model does not accept, are not taken.
    emulator::EmulatedHidDevice* device = controller.DeviceOf(*keyboard);
    const std::vector<std::uint8_t> data(proto::kInputDataLength, 7);
    // A null device, and ID 9 from the right device, are both rejected; ID 8 from the model's own
    // device is taken, and the first byte of data, 7, becomes the acknowledgement.
    EXPECT_FALSE(model.DispatchInputReport(nullptr, 8, data));
    EXPECT_FALSE(model.DispatchInputReport(device, 9, data));
    EXPECT_TRUE(model.DispatchInputReport(device, 8, data));
    EXPECT_EQ(model.LastAck(), 7);
}

TEST_F(ClassDeviceTest, FirmwareUpdateOwningTheInterfaceStopsTheTransfers)
{
    Attach();
    // An update that owns this model's interface blocks every transfer, so the keyboard log stays
    // empty.
    services.SetFirmwareUpdate(true, &model, true);
    std::vector<std::uint8_t> data(proto::kDescriptionLength);
    EXPECT_FALSE(model.SendCommand(1, 0, {}));
    EXPECT_FALSE(model.GetFeatureReport(proto::Id(proto::Feature::Description), data));
    EXPECT_FALSE(model.SetFeatureReport(proto::Id(proto::Feature::MacroRecording), std::vector<std::uint8_t>{1}));
    EXPECT_TRUE(keyboard->Log().empty());
    // The object being updated counts as ready, loaded or not.
    EXPECT_TRUE(model.IsReady(true));

    // An update of another object leaves this one alone.
    fake::TestModel other(services, device::ModelKind::Vq31);
    // The update is now owned by a different object, so this model may send again.
    services.SetFirmwareUpdate(true, &other, true);
    EXPECT_TRUE(model.SendCommand(1, 0, {}));
}

TEST_F(ClassDeviceTest, TimeSyncWritesTheTickCountWhenTheModelHasAReport)
{
    Attach();
    // Without a time sync report ID the call fails before any transfer.
    EXPECT_FALSE(model.SendTimeSync());
    EXPECT_TRUE(keyboard->Log().empty());

    model.timeSyncId = 0x70;
    const std::uint32_t ticks = services.Clock().Ticks();
    // The software keyboard has no such report and refuses it, but the bytes went out.
    EXPECT_FALSE(model.SendTimeSync());
    ASSERT_FALSE(keyboard->Log().empty());
    const auto& bytes = keyboard->Log().back().bytes;
    ASSERT_EQ(bytes.size(), 5u);
    EXPECT_EQ(bytes[0], 0x70);
    // The report is the ID followed by the tick count as four bytes. The count is read after the
    // earlier ticks value, so it is at least that value.
    EXPECT_GE(core::ReadU32(bytes, 1), ticks);
}

// Appends every call, and its own destruction, to the shared log. The log is held by reference and
// must outlive the page.
class RecordingPage final : public device::PageSkin
{
public:
    explicit RecordingPage(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~RecordingPage() override { log_.push_back(name_ + " freed"); }
    void Show() override { log_.push_back(name_ + " shown"); }
    void ResetMouse() override { log_.push_back(name_ + " reset"); }
    void SetFont(const std::string& font, int charset) override
    {
        log_.push_back(name_ + " font " + font + " " + std::to_string(charset));
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(ClassDeviceTest, PagesAreShownSelectedAndFreed)
{
    std::vector<std::string> log;
    model.InstallPageSkin(0, std::make_unique<RecordingPage>(log, "p0"));
    model.InstallPageSkin(2, std::make_unique<RecordingPage>(log, "p2"));

    model.SelectPage(2);
    EXPECT_EQ(model.CurrentPage(), 2);
    EXPECT_EQ(model.RequestedPage(), 2);
    // A page without a skin is remembered as asked for but not shown.
    model.SelectPage(1);
    EXPECT_EQ(model.CurrentPage(), 2);
    EXPECT_EQ(model.RequestedPage(), 1);
    model.SelectPage(-1);
    EXPECT_EQ(model.RequestedPage(), 1);

    // Mouse reset and font go to every installed page in index order, p0 before p2; only p2 was
    // shown.
    model.ResetPageMouse();
    model.SetPagesFont("Liberation Sans", 1);
    EXPECT_EQ(log, (std::vector<std::string>{"p2 shown", "p0 reset", "p2 reset", "p0 font Liberation Sans 1",
                                             "p2 font Liberation Sans 1"}));
    log.clear();
    // Rebuilding from "skins" first frees every installed page, which leaves slot 0 empty.
    EXPECT_TRUE(model.BuildPages("skins", 0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"p0 freed", "p2 freed"}));
    EXPECT_EQ(model.PageSkinAt(0), nullptr);
}

TEST_F(ClassDeviceTest, ProfileSelectionStaysInRange)
{
    model.SelectProfile(3);
    EXPECT_EQ(model.CurrentProfile(), 3);
    // Neither 5 nor -1 changes the selection, which stays 3.
    model.SelectProfile(5);
    model.SelectProfile(-1);
    EXPECT_EQ(model.CurrentProfile(), 3);
    // Apply(false) leaves the applied profile at 0; Apply(true) applies the selected profile, 3.
    model.Apply(false);
    EXPECT_EQ(model.AppliedProfile(), 0);
    model.Apply(true);
    EXPECT_EQ(model.AppliedProfile(), 3);
}

TEST_F(ClassDeviceTest, ProgramMatchIgnoresCaseAndNeedsAPath)
{
    model.SetAppliedProfile(4);
    model.SetProgramPath(1, u"/opt/Game/Run.exe");
    // A match ignores case and returns the applied profile, 4.
    EXPECT_EQ(model.MatchProgram(1, "/OPT/game/run.EXE"), 4);
    EXPECT_EQ(model.MatchProgram(1, "/opt/Game/Other.exe"), -1);
    // Slot 0 has no path, so it matches nothing, not even an empty name; slot 7 does the same.
    EXPECT_EQ(model.MatchProgram(0, ""), -1);
    EXPECT_EQ(model.MatchProgram(0, "/opt/Game/Run.exe"), -1);
    EXPECT_EQ(model.MatchProgram(7, "/opt/Game/Run.exe"), -1);
}

TEST_F(ClassDeviceTest, BaseTableOfVirtualOperations)
{
    // These are the defaults TClassDevice provides when a model does not override them.
    const auto pages = model.PageTable();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].buttonRow, 87);
    EXPECT_EQ(pages[2].captionRow, 89);
    EXPECT_TRUE(model.SupportsLightSync());
    EXPECT_TRUE(model.OffersMouseButtons());
    EXPECT_FALSE(model.OffersShift());
    EXPECT_FALSE(model.OffersUserKeyUsage());
    EXPECT_EQ(model.FirmwareFileTitle(), "Hex file");
    EXPECT_TRUE(model.IsForeignFile("any.NFW"));
    EXPECT_EQ(model.BootEntryReportId(), 0);
    EXPECT_EQ(model.FirmwareReportId(), 0);
}

} // namespace
