#include "tests/support/model_bench.h"

#include "core/bytes.h"
#include "core/file_io.h"
#include "device/model/profile_store.h"
#include "device/protocol.h"
#include "device/transaction_sequencer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace device {
namespace {

using namespace std::chrono_literals;

// Transfers wait by pumping the event loop, so every handler of the program may run while a keyboard operation
// is under way. Each case starts one operation, makes one event happen while the operation makes its first, a
// middle or its last transfer, and lets the loop run until it is quiet. Then no operation ever ran inside
// another, the keyboard holds exactly the active profile's file, every profile file is whole and holds what the
// program holds, and exactly the operations the event asks for ran after the first one.
//
// FW_SEQUENCER_OFF=1 in the environment switches the queueing off, to see what the program did without it.

enum class Operation
{
    Attach,
    Apply,
    LiveState,
    LiveColourMap,
    LivePalettes,
    FactoryReset,
    Discard,
    ReadBack,
};

enum class Event
{
    SettingsChanged, // report 114
    Replug,
    Resume,
    ProfileRequest, // a linked program started, or fenwarde-tool profile: the window switches and applies
    LiveEdit,
    Cancel,
    Import,
    ResyncTimer,
    LiveRetryTimer,
};

enum class When
{
    First,
    Middle,
    Last,
};

struct Case
{
    ModelKind kind;
    Operation operation;
    Event event;
    When when;
};

constexpr const char* kOperationNames[] = {"Attach",       "Apply",        "LiveState", "LiveColourMap",
                                           "LivePalettes", "FactoryReset", "Discard",   "ReadBack"};
constexpr const char* kEventNames[] = {"SettingsChanged", "Replug", "Resume",      "ProfileRequest", "LiveEdit",
                                       "Cancel",          "Import", "ResyncTimer", "LiveRetryTimer"};
constexpr const char* kWhenNames[] = {"First", "Middle", "Last"};

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    return std::string(c.kind == ModelKind::Vq31 ? "Vq31" : "Vq47") + kOperationNames[static_cast<int>(c.operation)] +
           kEventNames[static_cast<int>(c.event)] + "At" + kWhenNames[static_cast<int>(c.when)];
}

constexpr int kRequestedProfile = 2;
constexpr int kImportedProfile = 1;

// Readies what the operation works on; the keyboard is in step with the program before it.
void Prepare(fwtest::ModelBench& bench, Operation operation)
{
    bench.Create();
    if (operation == Operation::Attach) {
        ASSERT_TRUE(bench.keyboard->SetMemory(fwtest::MemoryOf(ModelProfile::Factory(bench.Description(), 0))));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(bench.AttachInStep());
    TKeyboardModel& model = bench.Model();
    ModelProfile& current = model.Profiles().Current();
    if (operation == Operation::Apply) {
        // Every colour map and the palettes differ from the keyboard's: a write of many transfers.
        current.SetPaletteColour(0, 1, core::MakeColour(1, 2, 3));
        for (int map = 0; map < static_cast<int>(bench.Description().Protocol().colourMapCount); ++map) {
            current.SetMapColour(map, 0, core::MakeColour(9, 8, 7));
        }
    } else if (operation == Operation::Discard) {
        model.Lighting().SetBrightness(1);
        bench.RunFor(100ms);
        ASSERT_TRUE(model.Link().LiveActive());
    }
    bench.keyboard->ClearLog();
}

void Start(fwtest::ModelBench& bench, Operation operation)
{
    TKeyboardModel& model = bench.Model();
    switch (operation) {
    case Operation::Attach:
        bench.controller.Plug(bench.keyboard);
        break;
    case Operation::Apply:
        model.Apply(true);
        break;
    case Operation::LiveState:
        model.Link().SendLive(LivePart::State);
        break;
    case Operation::LiveColourMap:
        model.Link().SendLive(LivePart::ColourMap);
        break;
    case Operation::LivePalettes:
        model.Link().SendLive(LivePart::Palettes);
        break;
    case Operation::FactoryReset:
        model.ResetProfileToFactory();
        break;
    case Operation::Discard:
        model.Restore(false);
        break;
    case Operation::ReadBack:
        model.Link().Resync();
        break;
    }
    bench.services.Drain();
}

// The transfers an operation makes when nothing happens meanwhile, measured once on a bench of its own.
std::size_t QuietTransfers(ModelKind kind, Operation operation)
{
    static std::map<std::pair<ModelKind, Operation>, std::size_t> measured;
    const auto key = std::make_pair(kind, operation);
    if (const auto found = measured.find(key); found != measured.end()) {
        return found->second;
    }
    fwtest::ModelBench quiet(kind);
    Prepare(quiet, operation);
    Start(quiet, operation);
    return measured[key] = quiet.keyboard->Log().size();
}

class OneOperationAtATimeTest : public testing::TestWithParam<Case>
{
protected:
    OneOperationAtATimeTest() : bench(GetParam().kind) {}

    TKeyboardModel& Model() { return bench.Model(); }
    TransactionSequencer& Sequencer() { return bench.Model().Sequencer(); }

    void WriteImportFile()
    {
        ModelProfile imported = ModelProfile::Factory(bench.Description(), kImportedProfile);
        imported.SetState(state_byte::kBrightness, 1);
        imported.UpdateChecksum();
        importFile = bench.folder.Path() / ("import" + std::string(bench.Description().profileExtension));
        ASSERT_TRUE(core::WriteFileAtomic(importFile, imported.Bytes()));
    }

    // What the event asks of the program, as the window and the models' timers ask it; the operations it must
    // start are counted into expected.
    void Happen()
    {
        happened = true;
        switch (GetParam().event) {
        case Event::SettingsChanged:
            bench.keyboard->SendReport({protocol::kCommandReportId, protocol::kSettingsChanged});
            expected[SequenceKind::ReadBack] = 1;
            break;
        case Event::Replug:
            ASSERT_TRUE(bench.controller.Unplug(*bench.keyboard));
            bench.services.At(5ms, [this] { bench.controller.Plug(bench.keyboard); });
            expected[SequenceKind::Attach] = 1;
            break;
        case Event::Resume:
            // Only a keyboard that was read has settings to lose.
            if (Model().IsOpen() && Model().DataLoaded()) {
                expected[SequenceKind::ReadBack] = 1;
            }
            Model().CheckAfterSleep();
            break;
        case Event::ProfileRequest:
            Model().SelectProfile(kRequestedProfile);
            Model().Apply(false);
            expected[SequenceKind::ProfileSwitch] = 1;
            expected[SequenceKind::Apply] = 1;
            break;
        case Event::LiveEdit:
            Model().Lighting().SetBrightness(2);
            expected[SequenceKind::LiveSend] = 1;
            break;
        case Event::Cancel:
            Model().Restore(false);
            expected[SequenceKind::Discard] = 1;
            break;
        case Event::Import:
            // As the window imports: the record is replaced once no operation is under way.
            Sequencer().Run(SequenceKind::Import,
                            [this] { EXPECT_TRUE(Model().TransferProfileFile(true, kImportedProfile, importFile)); });
            expected[SequenceKind::Import] = 1;
            break;
        case Event::ResyncTimer:
            Model().Link().Resync();
            expected[SequenceKind::ReadBack] = 1;
            break;
        case Event::LiveRetryTimer:
            Model().Link().SendLive(LivePart::State);
            expected[SequenceKind::LiveSend] = 1;
            break;
        }
    }

    fwtest::ModelBench bench;
    std::filesystem::path importFile;
    std::map<SequenceKind, int> expected;
    bool happened = false;
};

TEST_P(OneOperationAtATimeTest, NoOperationRunsInsideAnotherAndTheKeyboardEndsInStep)
{
    const Case c = GetParam();
    const std::size_t transfers = QuietTransfers(c.kind, c.operation);
    ASSERT_GT(transfers, 0u);
    const int at = c.when == When::First    ? 1
                   : c.when == When::Middle ? static_cast<int>((transfers + 1) / 2)
                                            : static_cast<int>(transfers);

    ASSERT_NO_FATAL_FAILURE(Prepare(bench, c.operation));
    if (const char* off = std::getenv("FW_SEQUENCER_OFF"); off != nullptr && std::string(off) == "1") {
        Sequencer().SetQueueing(false);
    }
    ASSERT_NO_FATAL_FAILURE(WriteImportFile());
    const std::size_t startedBefore = Sequencer().Started().size();
    // Handed to the event loop from inside the transfer, as a report, a timer or a click would come.
    bench.keyboard->CallDuringTransfer(at, [this] { bench.services.At(0us, [this] { Happen(); }); });
    Start(bench, c.operation);
    bench.RunFor(3000ms);
    ASSERT_TRUE(happened) << "the event came at transfer " << at << " of " << transfers;

    EXPECT_EQ(Sequencer().NestedStarts(), 0) << "an operation ran inside another";
    EXPECT_FALSE(Sequencer().Busy());
    EXPECT_EQ(Sequencer().QueuedCount(), 0u);
    EXPECT_FALSE(bench.services.IsUserInterfaceLocked());
    ASSERT_TRUE(Model().IsOpen());
    EXPECT_TRUE(Model().DataLoaded());

    // The keyboard holds the active profile as its file holds it.
    const int active = Model().ActiveProfile();
    const auto activeFile =
        ProfileStore::ReadProfileFile(bench.Description(), Model().Profiles().ProfileFileName(active));
    ASSERT_TRUE(activeFile.has_value()) << "profile file " << active;
    {
        const auto want = fwtest::MemoryOf(*activeFile);
        const core::Bytes have = bench.keyboard->Memory();
        std::size_t diff = 0;
        while (diff < want.size() && diff < have.size() && want[diff] == have[diff])
            ++diff;
        EXPECT_TRUE(std::ranges::equal(have, want))
            << "the keyboard's memory differs from profile " << active << " at " << diff;
    }
    // Every file is whole; the program holds what the files hold, but for an edit or import not yet applied.
    // (A live colour map carries its map's index in its checksum word until the next full write.)
    const bool unsavedEdit =
        c.event == Event::LiveEdit || c.event == Event::Import || c.operation == Operation::LiveColourMap;
    for (int p = 0; p < kProfileCount; ++p) {
        const auto file = ProfileStore::ReadProfileFile(bench.Description(), Model().Profiles().ProfileFileName(p));
        ASSERT_TRUE(file.has_value()) << "profile file " << p;
        if (!unsavedEdit) {
            EXPECT_TRUE(std::ranges::equal(file->Bytes(), std::as_const(Model()).Profiles().Profile(p)->Bytes()))
                << "profile " << p << " differs from its file";
        }
    }

    // Exactly what the event asked for ran after the operation.
    const std::vector<SequenceKind>& started = Sequencer().Started();
    ASSERT_GT(started.size(), startedBefore);
    std::map<SequenceKind, int> followed;
    for (std::size_t i = startedBefore + 1; i < started.size(); ++i) {
        ++followed[started[i]];
    }
    EXPECT_EQ(followed, expected);
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (ModelKind kind : fwtest::kBothModels) {
        for (int operation = 0; operation <= static_cast<int>(Operation::ReadBack); ++operation) {
            for (int event = 0; event <= static_cast<int>(Event::LiveRetryTimer); ++event) {
                for (When when : {When::First, When::Middle, When::Last}) {
                    cases.push_back({kind, static_cast<Operation>(operation), static_cast<Event>(event), when});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, OneOperationAtATimeTest, testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace device
