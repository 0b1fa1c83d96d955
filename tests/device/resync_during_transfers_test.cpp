#include "tests/support/fake_device_services.h"
#include "tests/support/model_bench.h"
#include "tests/support/recording_model_view.h"
#include "tests/support/temp_folder.h"

#include "core/bytes.h"
#include "device/model/keyboard_model.h"
#include "device/model/model_factories.h"
#include "device/protocol.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace device {
namespace {

using emulator::LoggedReport;
using emulator::SoftwareKeyboard;

enum class Operation
{
    Attach,
    Apply,
    FactoryReset,
    Discard,
};

struct Case
{
    ModelKind kind;
    Operation operation;
    // The transfer of the operation during which the keyboard says its settings changed.
    int transfer;
};

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    static const char* const kOperations[] = {"Attach", "Apply", "FactoryReset", "Discard"};
    return std::string(info.param.kind == ModelKind::Vq31 ? "Vq31" : "Vq47") +
           kOperations[static_cast<int>(info.param.operation)] + "AtTransfer" + std::to_string(info.param.transfer);
}

// Report 114 arrives while one of the model's operations runs. The re-sync it asks for must wait for the operation
// to end (it would reload the profile records the operation is working on) and then run exactly once.
class ResyncDuringTransfersTest : public testing::TestWithParam<Case>
{
protected:
    ResyncDuringTransfersTest() : controller(services.Loop()), keyboard(std::make_shared<SoftwareKeyboard>(Kind()))
    {
        services.configFolder = folder.Path();
        services.SetHid(&controller);
        owner = FactoryFor(Kind())(services);
        model = dynamic_cast<TKeyboardModel*>(owner.get());
        model->SetView(&view);
        services.SetModels({model});
        events = std::make_unique<fake::ModelTableEvents>(std::vector<TClassDevice*>{model});
        controller.SetEvents(events.get());
        // In step with the program's factory profile: nothing to adopt, nothing to write at attach.
        EXPECT_TRUE(keyboard->SetMemory(fwtest::MemoryOf(ModelProfile::Factory(model->Description(), 0))));
    }

    ModelKind Kind() const { return GetParam().kind; }

    void ArmReport()
    {
        keyboard->ClearLog();
        keyboard->SendDuringTransfer(GetParam().transfer, {protocol::kCommandReportId, protocol::kSettingsChanged});
    }

    void Attach()
    {
        controller.Plug(keyboard);
        services.Drain();
    }

    void RunFor(std::chrono::milliseconds time) { services.RunFor(time); }

    // Reads of the state block, the first read of every re-sync, from the log's entry `from` on.
    int StateReads(std::size_t from) const
    {
        const auto& log = keyboard->Log();
        int reads = 0;
        for (std::size_t i = from; i < log.size(); ++i) {
            const LoggedReport& report = log[i];
            reads += report.kind == LoggedReport::Kind::SetFeature && report.bytes.size() > 4 &&
                     report.bytes[0] == protocol::Id(protocol::Feature::MemoryReadRequest) &&
                     core::ReadU16(report.bytes, 1) == protocol::kStateAddress;
        }
        return reads;
    }

    bool Sent(protocol::Command command) const
    {
        const auto& log = keyboard->Log();
        return std::any_of(log.begin(), log.end(), [command](const LoggedReport& report) {
            return report.kind == LoggedReport::Kind::Output &&
                   report.bytes[protocol::kCommandOffset] == static_cast<std::uint8_t>(command);
        });
    }

    fwtest::TempFolder folder{"fw-resync"};
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    std::shared_ptr<SoftwareKeyboard> keyboard;
    std::unique_ptr<TClassDevice> owner;
    TKeyboardModel* model = nullptr;
    fake::RecordingModelView view;
    std::unique_ptr<fake::ModelTableEvents> events;
};

TEST_P(ResyncDuringTransfersTest, TheResyncWaitsForTheOperationAndThenRunsOnce)
{
    const Operation operation = GetParam().operation;
    int ownReads = 0;
    if (operation == Operation::Attach) {
        ArmReport();
        Attach();
        ownReads = 1;
    } else {
        Attach();
        ASSERT_TRUE(model->IsOpen());
        if (operation == Operation::Apply) {
            // Every colour map and the palettes differ from the keyboard's: a write of many transfers.
            ModelProfile& current = model->Profiles().Current();
            current.SetPaletteColour(0, 1, core::MakeColour(1, 2, 3));
            for (int map = 0; map < static_cast<int>(model->Description().Protocol().colourMapCount); ++map) {
                current.SetMapColour(map, 0, core::MakeColour(9, 8, 7));
            }
            ArmReport();
            model->Apply(true);
        } else if (operation == Operation::FactoryReset) {
            ArmReport();
            model->ResetProfileToFactory();
            ownReads = 1;
        } else {
            model->Lighting().SetBrightness(1);
            ASSERT_TRUE(model->Link().LiveActive());
            ArmReport();
            model->Restore(false);
            ownReads = model->Description().rereadAfterDiscard ? 1 : 0;
        }
    }
    ASSERT_GE(keyboard->Log().size(), static_cast<std::size_t>(GetParam().transfer))
        << "the report came during the operation";

    // The operation ran to its end; the re-sync, queued behind it, followed it (with nothing else waiting it
    // runs as soon as the operation has ended).
    EXPECT_TRUE(model->IsOpen());
    EXPECT_TRUE(model->DataLoaded());
    EXPECT_FALSE(services.IsUserInterfaceLocked());
    EXPECT_EQ(model->Sequencer().NestedStarts(), 0);
    switch (operation) {
    case Operation::Attach:
        EXPECT_TRUE(model->Link().DescriptionValid());
        break;
    case Operation::Apply:
        EXPECT_TRUE(Sent(protocol::Command::EndWrite));
        EXPECT_TRUE(std::ranges::equal(keyboard->Memory(), fwtest::MemoryOf(model->Profiles().Current())));
        break;
    case Operation::FactoryReset:
        EXPECT_TRUE(Sent(protocol::Command::FactoryReset));
        EXPECT_TRUE(std::ranges::equal(model->Profiles().Active().Image(), model->Link().KeyboardImage()));
        break;
    case Operation::Discard:
        EXPECT_TRUE(Sent(protocol::Command::DiscardLive));
        break;
    }

    RunFor(std::chrono::milliseconds(2000));
    EXPECT_EQ(StateReads(0), ownReads + 1) << "exactly one re-sync besides the operation's own reads";
    const std::vector<SequenceKind>& started = model->Sequencer().Started();
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.back(), SequenceKind::ReadBack) << "the re-sync came after the operation";
    EXPECT_EQ(std::count(started.begin(), started.end(), SequenceKind::ReadBack), 1);
    EXPECT_TRUE(model->IsOpen());
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (ModelKind kind : {ModelKind::Vq47, ModelKind::Vq31}) {
        for (Operation operation : {Operation::Attach, Operation::Apply, Operation::FactoryReset}) {
            for (int transfer : {1, 5, 12}) {
                cases.push_back({kind, operation, transfer});
            }
        }
    }
    // Only the VQ31 reads the keyboard back after a discard; the VQ47's discard is one command.
    for (int transfer : {1, 5, 12}) {
        cases.push_back({ModelKind::Vq31, Operation::Discard, transfer});
    }
    cases.push_back({ModelKind::Vq47, Operation::Discard, 1});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, ResyncDuringTransfersTest, testing::ValuesIn(Cases()), CaseName);

// A discard of the user's edits asked for while a live send waits for the keyboard (a click handled in that wait)
// would reload the profile records under the send: it waits for the send and then runs once.
using RestoreDuringLiveSendTest = ResyncDuringTransfersTest;

TEST_P(RestoreDuringLiveSendTest, TheRestoreWaitsForTheSendAndThenRunsOnce)
{
    Attach();
    ASSERT_TRUE(model->IsOpen());
    const auto currentImage = [this] {
        const core::Bytes image = std::as_const(*model).Profiles().Current().Image();
        return std::vector<std::uint8_t>(image.begin(), image.end());
    };
    const std::vector<std::uint8_t> saved = currentImage();
    std::vector<std::uint8_t> whileSending;
    services.onPost = [&](const fake::FakeDeviceServices::PostedMessage&) {
        model->Restore(false);
        model->Restore(false);
        whileSending = currentImage();
    };
    keyboard->ClearLog();
    keyboard->SendDuringTransfer(1, {protocol::kCommandReportId, protocol::kLaunchRequest, 0x04, 0x00});
    model->Lighting().SetBrightness(1);
    ASSERT_FALSE(whileSending.empty()) << "the report came during the live send";
    EXPECT_NE(whileSending, saved) << "the edit stays while the send runs";

    RunFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(currentImage(), saved);
    const auto& log = keyboard->Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const LoggedReport& report) {
                                return report.kind == LoggedReport::Kind::Output &&
                                       report.bytes[protocol::kCommandOffset] ==
                                           static_cast<std::uint8_t>(protocol::Command::DiscardLive);
                            }),
              1)
        << "one discard";
    EXPECT_FALSE(services.IsUserInterfaceLocked());
}

INSTANTIATE_TEST_SUITE_P(Models, RestoreDuringLiveSendTest,
                         testing::Values(Case{ModelKind::Vq47, Operation::Discard, 1},
                                         Case{ModelKind::Vq31, Operation::Discard, 1}),
                         CaseName);

} // namespace
} // namespace device
