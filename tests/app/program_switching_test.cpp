/*
 * Tests ProgramSwitching, which turns program starts into profile-selection messages, plus the
 * desktop watch it relies on. The fixture builds a registry of two fake models and hands a
 * RecordingWatch to the switching object. It also collects every message the switching object
 * posts in a vector. Tests drive Set and Hold to turn switching on and off, announce starts
 * through the watch, and compare the posted messages with Select(model, profile). Other tests
 * cover the static Accept decoder and how IsWaylandSession and DesktopProgramWatch choose a
 * source.
 */
#include "fake_models.h"

#include "app/instance_messages.h"
#include "app/model_registry.h"
#include "app/program_switching.h"
#include "platform/linux/program_start_watch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using app::ModelRegistry;
using app::ProgramSwitching;
using fakes::FakeModel;

// Serves twice: as the handle the switching object's callback returns, and as the lParam a posted
// message must carry. Accept rejects any other lParam, for example kHandle + 1.
constexpr std::intptr_t kHandle = 0x5A17;

// A program-start watch that records whether it was asked to watch and lets the test announce starts.
class RecordingWatch final : public platform::ProgramStartWatch
{
public:
    explicit RecordingWatch(std::vector<bool>& watching) : watching_(watching) {}
    void SetHandler(Handler handler) override { handler_ = std::move(handler); }
    // Every request is appended to the shared vector, so a test can check the last request with
    // watching.back() as well as the current state.
    void SetWatching(bool on) override
    {
        on_ = on;
        watching_.push_back(on);
    }
    bool IsWatching() const override { return on_; }
    const char* Describe() const override { return "recorded starts"; }
    // Wraps a single path into a ProgramStart for the stored handler. SetHandler must have run
    // first, because calling an empty std::function throws std::bad_function_call.
    void Start(const std::string& executable) const
    {
        platform::ProgramStart start;
        start.paths = {executable};
        handler_(start);
    }
    void Start(const platform::ProgramStart& start) const { handler_(start); }

private:
    // Refers to a vector the test owns, so that vector must outlive the watch.
    std::vector<bool>& watching_;
    Handler handler_;
    bool on_ = false;
};

struct Posted
{
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const Posted&) const = default;
};

class ProgramSwitchingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both factories are the same lambda, so CreateModels yields two FakeModels, at indices 0
        // and 1.
        const ModelRegistry::Factory factory = [](device::DeviceServices& s) {
            return std::make_unique<FakeModel>(s, 1);
        };
        const std::vector<ModelRegistry::Factory> factories = {factory, factory};
        ASSERT_EQ(models.CreateModels(factories, services, false), ModelRegistry::CreateResult::Ok);
        // The raw pointer is kept before ownership moves into switching through the unique_ptr. It
        // stays usable only while switching holds the watch.
        auto recording = std::make_unique<RecordingWatch>(watching);
        watch = recording.get();
        switching.SetWatch(std::move(recording));
    }
    FakeModel& Model(int index) const { return *static_cast<FakeModel*>(models.At(index)); }
    // The message for profile p of model m, as the main window receives it.
    static Posted Select(int model, int profile)
    {
        // wParam packs the profile in the low byte and the model above it. For example, model 1
        // and profile 2 give 2 + 256 = 0x0102.
        return {app::kMsgSelectProfile, static_cast<std::uintptr_t>(profile + 256 * model), kHandle};
    }

    fakes::FakeDeviceServices services;
    ModelRegistry models;
    std::vector<Posted> posted;
    std::vector<bool> watching;
    // Declared after models and posted, so it is built after them. Its post callback appends to
    // posted through this.
    ProgramSwitching switching{models,
                               [this](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
                                   posted.push_back({m, w, l});
                               },
                               [] { return kHandle; }};
    RecordingWatch* watch = nullptr;
};

TEST_F(ProgramSwitchingTest, ASuspensionReturnsToTheRememberedState)
{
    struct Step
    {
        bool active;
        bool remember;
        bool expected;
    };
    // Set(active, remember) with remember true records the state. With remember false it only
    // suspends or resumes. Tracing the rows: the first resume finds nothing remembered and stays
    // off. Row five remembers off, so the unlock in row six stays off too.
    const Step steps[] = {
        {true, false, false},  // resuming what was never on
        {true, true, true},    // a keyboard attached
        {false, false, false}, // the interface locked
        {true, false, true},   // and unlocked
        {false, true, false},  // the last keyboard gone
        {true, false, false},  // an unlock does not bring it back
    };
    for (const Step& step : steps) {
        switching.Set(step.active, step.remember);
        EXPECT_EQ(switching.IsActive(), step.expected) << step.active << step.remember;
    }
}

// Holds nest: two Hold(true) calls need two Hold(false) calls before a resume shows through. An
// extra release does not build up credit, so the following single hold turns switching off again.
TEST_F(ProgramSwitchingTest, AnOpenDialogHoldsItOffThroughResumptions)
{
    switching.Set(true, true);
    switching.Hold(true);
    switching.Hold(true);
    switching.Set(false, false);
    switching.Set(true, false);
    EXPECT_FALSE(switching.IsActive()) << "an interface lock ended while a dialog is open";
    switching.Hold(false);
    EXPECT_FALSE(switching.IsActive()) << "holds nest";
    switching.Hold(false);
    EXPECT_TRUE(switching.IsActive());
    switching.Hold(false);
    switching.Hold(true);
    EXPECT_FALSE(switching.IsActive()) << "a release without a hold does not outweigh the next hold";
}

// The watch runs only while switching is on and some profile links a program. A link added while
// on takes effect after a suspend and resume. Any later off, remembered or not, ends the watch.
TEST_F(ProgramSwitchingTest, TheWatchRunsOnlyWhileOnAndSomeProfileLinksAProgram)
{
    switching.Set(true, true);
    EXPECT_FALSE(watch->IsWatching()) << "no profile links a program";
    Model(1).LinkProgram(3, u"/opt/game/run");
    switching.Set(false, false);
    switching.Set(true, false);
    EXPECT_TRUE(watch->IsWatching()) << "the paths were copied with the switching suspended";
    switching.Set(false, false);
    EXPECT_FALSE(watch->IsWatching());
    switching.Set(true, false);
    switching.Set(false, true);
    EXPECT_FALSE(watch->IsWatching());
    EXPECT_EQ(watching.back(), false);
}

// Matching ignores case, as the upper-case and lower-case spellings of the started path show. One
// message is posted per matching profile, ordered by model and then by profile. Profile 0's other
// path matches nothing.
TEST_F(ProgramSwitchingTest, EachMatchingProfilePostsOneMessageInTableOrder)
{
    Model(0).LinkProgram(0, u"/usr/games/Other");
    Model(0).LinkProgram(1, u"/home/u/Games/Racer.bin");
    Model(0).LinkProgram(4, u"/home/u/games/racer.BIN");
    Model(1).LinkProgram(2, u"/HOME/U/GAMES/RACER.BIN");
    switching.Set(true, true);
    watch->Start("/home/u/Games/Racer.bin");
    EXPECT_EQ(posted, (std::vector<Posted>{Select(0, 1), Select(0, 4), Select(1, 2)}));
}

TEST_F(ProgramSwitchingTest, NothingIsPostedWithoutAMatchOrWhileOff)
{
    Model(0).LinkProgram(2, u"/games/x");
    switching.Set(true, true);
    // Empty profiles link nothing, however short the path.
    for (const char* path : {"", "/", "/games/y", "/games/x2"}) {
        watch->Start(path);
    }
    EXPECT_TRUE(posted.empty());
    switching.Set(false, false);
    watch->Start("/games/x");
    EXPECT_TRUE(posted.empty()) << "suspended";
    switching.Set(true, false);
    watch->Start("/games/x");
    EXPECT_EQ(posted, (std::vector<Posted>{Select(0, 2)}));
}

TEST(ProgramSwitchingAcceptTest, OnlyOurMessagesWithIndicesInRangeAreTaken)
{
    struct Case
    {
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool accepted;
        int model;
        int profile;
    };
    // Accept(wParam, lParam, handle, modelCount = 2) reads 0x0103 as model 1, profile 3. It
    // rejects 0x0005, where profile 5 is past the range it takes, and 0x0200, where model 2 is not
    // below 2. It also rejects 0xFF00 (model 255) and a foreign lParam.
    const Case cases[] = {
        {0x0103, kHandle, true, 1, 3},  {0x0004, kHandle, true, 0, 4},      {0x0005, kHandle, false, 0, 0},
        {0x0200, kHandle, false, 0, 0}, {0x0103, kHandle + 1, false, 0, 0}, {0xFF00, kHandle, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto target = ProgramSwitching::Accept(c.wParam, c.lParam, kHandle, 2);
        ASSERT_EQ(target.has_value(), c.accepted) << std::hex << c.wParam;
        if (target) {
            EXPECT_EQ(target->model, c.model);
            EXPECT_EQ(target->profile, c.profile);
        }
    }
}

// Without a display the desktop's watch has new processes alone: told once, watching when asked and not after.
TEST(DesktopProgramWatchTest, WithoutADisplayTheProcessesAreWatched)
{
    platform::QueueEventLoop loop;
    std::vector<bool> watching;
    auto processes = std::make_unique<RecordingWatch>(watching);
    RecordingWatch& recorded = *processes;
    std::vector<std::string> told;
    // Arguments: a null display, the process watch, and false for a Wayland session. The callback
    // receives the chosen source's Describe() text, once at construction.
    platform::DesktopProgramWatch watch(loop, nullptr, std::move(processes), false,
                                        [&](const char* source) { told.emplace_back(source); });
    EXPECT_EQ(told, std::vector<std::string>{"recorded starts"});
    std::vector<std::string> started;
    watch.SetHandler([&](const platform::ProgramStart& start) { started.push_back(start.paths.at(0)); });
    watch.SetWatching(true);
    EXPECT_TRUE(recorded.IsWatching());
    recorded.Start("/opt/game/run");
    EXPECT_EQ(started, std::vector<std::string>{"/opt/game/run"});
    watch.SetWatching(false);
    EXPECT_FALSE(recorded.IsWatching());
    EXPECT_EQ(told.size(), 1u) << "the choice did not change";
}

TEST(DesktopProgramWatchTest, AWaylandSessionIsToldByItsDisplayOrItsSessionType)
{
    struct Case
    {
        const char* waylandDisplay;
        const char* sessionType;
        bool wayland;
    };
    // A non-empty display name alone means Wayland, even with the session type "x11". An empty
    // name counts as unset. The session type "Wayland " (capital letter, trailing space) is not
    // taken as Wayland.
    const Case cases[] = {
        {"wayland-0", nullptr, true}, {nullptr, "wayland", true}, {"wayland-1", "x11", true}, {"", "x11", false},
        {nullptr, "x11", false},      {nullptr, nullptr, false},  {"", "Wayland ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsWaylandSession(c.waylandDisplay, c.sessionType), c.wayland)
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " " << (c.sessionType ? c.sessionType : "(unset)");
    }
}

// Without a display a Wayland session has new processes alone, and the choice says why.
TEST(DesktopProgramWatchTest, AWaylandSessionWithoutXWaylandWatchesProcesses)
{
    platform::QueueEventLoop loop;
    std::vector<bool> watching;
    auto processes = std::make_unique<RecordingWatch>(watching);
    RecordingWatch& recorded = *processes;
    std::vector<std::string> told;
    // With true for a Wayland session, the single told text names Wayland as the reason.
    platform::DesktopProgramWatch watch(loop, nullptr, std::move(processes), true,
                                        [&](const char* source) { told.emplace_back(source); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told.front().find("Wayland"), std::string::npos) << told.front();
    watch.SetWatching(true);
    EXPECT_TRUE(recorded.IsWatching());
}

} // namespace
