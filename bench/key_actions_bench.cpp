// What launch and type-text keys do on the desktop: typing 520 characters, half of them off the keymap, until
// the focused edit holds them (needs an X display), and starting a program until its process runs.
#include "core/text.h"
#include "platform/linux/xtest_typist.h"
#include "platform/qt/desktop_launcher.h"
#include "platform/qt/qt_event_loop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

// Xlib's macros (None, Bool) come after the other headers, which use those names.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// 520 characters: every other one a letter of the keymap, the others from 40 characters it lacks.
std::string HalfOffTheKeymap()
{
    const std::u16string missing = u"αβγδεζηθικλμνξοπρστυφχψωäöåñçøæ日本語✓→€—½";
    std::u16string text;
    for (std::size_t i = 0; text.size() < 520; ++i) {
        text += static_cast<char16_t>(u'a' + i % 26);
        text += missing[i % missing.size()];
    }
    return core::Utf16ToUtf8(text);
}

void BM_Type520CharactersHalfOffTheKeymap(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display");
        return;
    }
    Application();
    QLineEdit edit;
    edit.setMaxLength(32767);
    edit.show();
    Display* display = XOpenDisplay(nullptr);
    // Without a window manager nobody gives the new window the focus: the bench does.
    for (int i = 0; i < 200 && !edit.hasFocus(); ++i) {
        QApplication::processEvents();
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, static_cast<Window>(edit.winId()), &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            XSetInputFocus(display, static_cast<Window>(edit.winId()), RevertToParent, CurrentTime);
            XSync(display, False);
            edit.activateWindow();
            edit.setFocus();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(display);
    const std::string text = HalfOffTheKeymap();
    const QString expected = QString::fromStdString(text);
    platform::QtEventLoop loop;
    platform::XTestTypist typist(loop);
    for (auto _ : state) {
        edit.clear();
        QElapsedTimer timer;
        timer.start();
        // The receiver, this program, takes each new keymap while the typist's own thread types.
        if (!typist.Type(text)) {
            state.SkipWithError("nothing typed");
            return;
        }
        while (edit.text() != expected && timer.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (edit.text() != expected) {
            state.SkipWithError(("the edit received " + std::to_string(edit.text().size()) + " characters").c_str());
            return;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_Type520CharactersHalfOffTheKeymap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LaunchUntilTheProgramRuns(benchmark::State& state)
{
    Application();
    const fs::path folder = fs::temp_directory_path() / ("fw_launch_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path script = folder / "started program";
    const fs::path mark = folder / "mark";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\ntouch \"" << mark.string() << "\"\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    platform::DesktopLauncher launcher;
    for (auto _ : state) {
        fs::remove(mark);
        const auto start = std::chrono::steady_clock::now();
        if (!launcher.Launch(script.string())) {
            state.SkipWithError("not started");
            break;
        }
        while (!fs::exists(mark) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_LaunchUntilTheProgramRuns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
