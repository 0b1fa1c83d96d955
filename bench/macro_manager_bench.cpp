// The macro manager, offscreen, over the generated skins.
//
// Open: the manager opened on a full library (100 macros of 125 events) up to a painted window (grabbed), and
// closed; the target is 100 ms ("target_ratio"). Key event: one key press from the key event at the window
// to its line in the event list while recording; the target is 1 ms ("target_ratio").

#include "tests/app/test_application.h"
#include "tests/support/temp_folder.h"

#include "core/language.h"
#include "macro/window/form_setup.h"
#include "macro/window/macro_manager_page.h"
#include "macro/window/macro_modes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <chrono>
#include <linux/input-event-codes.h>
#include <vector>

namespace {

// Targets in milliseconds; target_ratio divides the mean time per iteration by them, so a ratio
// below 1 is within target.
constexpr double kOpenTargetMs = 100.0;
constexpr double kKeyTargetMs = 1.0;

// Members are initialised in declaration order: the application before any widget, the folder
// before the store file inside it, and the store before the form, whose services point at it.
struct FullManager
{
    FullManager() : store(folder.Path() / "macro.lum"), form(Services())
    {
        macro::AddMacroModes(form);
        std::vector<device::MacroEvent> events;
        // Each macro gets kMaxEvents events repeating key, key, delay: i=0 gives
        // MacroKeyEvent(false, 0x04), i=1 MacroKeyEvent(true, 0x05), i=2 a delay of 20, with the
        // code cycling over 26 values.
        for (int i = 0; i < device::KeyAction::kMaxEvents; ++i) {
            events.push_back(i % 3 == 2 ? device::DelayEvent(20) : device::MacroKeyEvent(i % 3 == 1, 0x04 + i % 26));
        }
        for (int i = 0; i < macro::kMaxMacros; ++i) {
            device::ButtonRecord record = macro::NewMacroRecord();
            record.SetName("Macro " + std::to_string(i));
            device::KeyAction action = record.Action();
            (void)action.SetEvents(events);
            record.SetAction(action);
            store.Append(record);
        }
        (void)store.SaveMacroStore();
        // The record the manager is opened with; each run copies it, so Open never sees changes
        // left by an earlier run.
        key = macro::NewMacroRecord();
        key.SetName("Macro 50");
    }

    macro::SetupServices Services()
    {
        macro::SetupServices services;
        services.skinsFolder = FW_BINARY_DIR "/skins";
        // Rows come from the built-in English table; the main window is reported as a fixed
        // 1024x768 rectangle at the origin.
        services.texts = [](int row) { return core::BuiltInTable(core::LanguageId::English)->Row(row); };
        services.store = &store;
        services.mainWindowBounds = [] { return QRect(0, 0, 1024, 768); };
        return services;
    }

    // The comma expression makes sure the application exists before the members below are
    // constructed.
    bool application = (testing_app::EnsureApplication(), true);
    fwtest::TempFolder folder;
    macro::MacroStore store;
    macro::TFormSetup form;
    device::ButtonRecord key;
};

double MillisecondsPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration total)
{
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
}

void BM_OpenFullManager(benchmark::State& state)
{
    FullManager fixture;
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Open does not return until Finish is called, so the timer queued before it fires inside
        // Open: it grabs the window to force the paint, stops the clock, and closes with cancel.
        QTimer::singleShot(0, [&] {
            benchmark::DoNotOptimize(fixture.form.grab());
            total += std::chrono::steady_clock::now() - start;
            fixture.form.Finish(macro::TFormSetup::kResultCancel);
        });
        device::ButtonRecord record = fixture.key;
        if (fixture.form.Open(macro::SetupMode::MacroManager, record) != macro::TFormSetup::kResultCancel) {
            state.SkipWithError("the manager did not open");
            return;
        }
    }
    state.counters["target_ratio"] = MillisecondsPerIteration(state, total) / kOpenTargetMs;
}
BENCHMARK(BM_OpenFullManager)->Unit(benchmark::kMillisecond);

void BM_RecordedKeyToListLine(benchmark::State& state)
{
    FullManager fixture;
    // The whole measuring loop runs inside Open's event loop, while the manager window is open.
    QTimer::singleShot(0, [&] {
        auto& page = *static_cast<macro::MacroManagerPage*>(fixture.form.Page());
        fixture.form.activateWindow();
        // Waits up to 1000 rounds of 5 ms for the application to become active, so that the window
        // takes the key events.
        for (int i = 0; i < 1000 && QGuiApplication::applicationState() != Qt::ApplicationActive; ++i) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        page.SelectMacro(0);
        page.Editor().EditRecord().SetRecordFlags(0);
        page.StartRecording(-1);
        std::chrono::steady_clock::duration total{};
        quint32 evdev = KEY_A;
        for (auto _ : state) {
            // The list is emptied, untimed, before it nears kMaxEvents; two slots are kept for the
            // press and its release.
            if (page.Events().EventCount() >= device::KeyAction::kMaxEvents - 2) {
                state.PauseTiming();
                page.Events().Clear();
                state.ResumeTiming();
            }
            // The native scan code is the evdev code plus kX11KeyCodeOffset; only the press and
            // reading the list are timed, and the release is sent outside that span.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, evdev + macro::kX11KeyCodeOffset, 0, 0);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, evdev + macro::kX11KeyCodeOffset, 0, 0);
            const auto start = std::chrono::steady_clock::now();
            QCoreApplication::sendEvent(fixture.form.windowHandle(), &press);
            benchmark::DoNotOptimize(page.EventList().count());
            total += std::chrono::steady_clock::now() - start;
            QCoreApplication::sendEvent(fixture.form.windowHandle(), &release);
            // Steps through the evdev codes from KEY_A to KEY_Z, then starts again.
            evdev = evdev == KEY_Z ? KEY_A : evdev + 1;
        }
        if (page.EventList().count() == 0) {
            state.SkipWithError("no key reached the list");
        }
        state.counters["target_ratio"] = MillisecondsPerIteration(state, total) / kKeyTargetMs;
        page.StopRecording();
        fixture.form.Finish(macro::TFormSetup::kResultCancel);
    });
    device::ButtonRecord record = fixture.key;
    // Returns when the timer callback calls Finish.
    fixture.form.Open(macro::SetupMode::MacroManager, record);
}
BENCHMARK(BM_RecordedKeyToListLine)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
