// Program-based profile switching on real time, from a linked program's start to the VQ47 keyboard switched to
// the linked profile 3: the select-profile message handled as the main window handles it, on a software keyboard
// that takes 1 ms per transfer. The switch is done when the profile is selected (the keyboard shows it live);
// "notice_ms" is the part the source took to tell the start, "applied_ms" the time to the end of the Apply that
// follows (the keyboard's memory written where it differs and the five profile files saved).
//
// BM_SwitchByNewWindow: the X11 source under the run's X server and its window manager (skipped without one).
// A window that names a running copy of sleep at the linked path as its process (_NET_WM_PID) is mapped; the
// time runs from the map to the switch. Target: under 100 ms ("target_ratio" is the mean over it).
//
// BM_SwitchByNewProcess: the /proc source. A copy of sleep at the linked path is started; the time runs from its
// start to the switch. The source looks once a second, so the mean lies near half a second and the worst case
// near one. Target: under 1.1 s ("worst_target_ratio" is the slowest run over it).
//
// BM_ProcessScanLook: one look of the /proc source with 300 processes of this user running and none new, the
// source's whole cost per second while it watches. Target: under 0.2 % of one core, 2 ms per look
// ("target_ratio"). While it does not watch it has no timer and reads nothing.
//
// BM_ProcWatchIdleMinute: the /proc source watching for a minute on the Qt event loop, as the program runs it:
// the processor time the whole process took meanwhile, as a share of one core ("core_percent"; "told" counts the
// programs that started on the machine meanwhile, each read). Target: under 0.2 % ("target_ratio").
//
// BM_MadeUpProcLook/N: the same look over a made-up /proc tree of N processes (300, 2000), none new: the cost
// grows with the number of processes listed. BM_MadeUpProcAllNew/N: a look at which all N processes are new, each
// read (owner, stat, exe, command line, the parent's exe and command line) and its program told from it: the
// burst after many programs started at once.

#include "tests/support/fake_device_services.h"
#include "tests/support/made_up_proc.h"
#include "tests/support/spawned_program.h"
#include "tests/support/temp_folder.h"

#include "app/model_registry.h"
#include "app/program_switching.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "platform/linux/proc_program_watch.h"
#include "platform/linux/x11_program_watch.h"
#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Xlib's macros (None, Bool) come after the other headers, which use those names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kLinkedProfile = 2;

// The VQ47 model attached to its software keyboard, profile 3 linked to a copy of sleep, and the switching on
// with the given source.
struct SwitchRig
{
    SwitchRig() : services(fake::FakeDeviceServices::Time::Real), controller(services.Loop())
    {
        services.configFolder = folder.Path();
        services.SetHid(&controller);
        const app::ModelRegistry::Factory factory = [](device::DeviceServices& s) {
            return std::make_unique<device::TClassDeviceVQ47_1>(s);
        };
        const std::vector<app::ModelRegistry::Factory> factories = {factory};
        (void)models.CreateModels(factories, services, false);
        model = static_cast<device::TClassDeviceVQ47_1*>(models.At(0));
        services.SetModels({model});
        events = std::make_unique<fake::ModelTableEvents>(std::vector<device::TClassDevice*>{model});
        controller.SetEvents(events.get());
        keyboard->SetLatency(std::chrono::milliseconds(1));
        (void)controller.Plug(keyboard);
        services.Drain();

        fs::create_directories(folder.Path() / "Games");
        linked = folder.Path() / "Games" / "Sleeper";
        fs::copy_file("/bin/sleep", linked);
        fs::permissions(linked, fs::perms::owner_all);
        model->Profiles().Profile(kLinkedProfile)->SetProgramPath(fs::canonical(linked).string());
        model->Profiles().Save(kLinkedProfile);
    }

    // The switching follows the watch from now on; the model starts on profile 1.
    void Watch(std::unique_ptr<platform::ProgramStartWatch> watch)
    {
        switching.SetWatch(std::move(watch));
        switching.Set(true, true);
    }
    void Reset()
    {
        switched = false;
        model->SelectProfile(0);
        model->Apply(false);
    }
    // Pumps until the switch is done or the limit passes; the time it took, none when it was not done.
    // noticed: how long the source took to tell the start; applied: to the end of the Apply after the switch.
    std::optional<double> WaitForSwitch(Clock::time_point start, std::chrono::milliseconds limit, double& noticed,
                                        double& applied)
    {
        while (!switched && Clock::now() - start < limit) {
            services.Loop().ProcessEvents(std::chrono::milliseconds(5));
        }
        if (!switched || model->ActiveProfile() != kLinkedProfile) {
            return std::nullopt;
        }
        noticed = std::chrono::duration<double>(noticedAt - start).count();
        applied = std::chrono::duration<double>(appliedAt - start).count();
        return std::chrono::duration<double>(switchedAt - start).count();
    }

    fwtest::TempFolder folder{"fw-bench-switch"};
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    app::ModelRegistry models;
    device::TClassDeviceVQ47_1* model = nullptr;
    std::unique_ptr<fake::ModelTableEvents> events;
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard =
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
    fs::path linked;
    bool switched = false;
    // When the source told the start (the message was posted) and when the switch was done.
    Clock::time_point noticedAt;
    Clock::time_point switchedAt;
    Clock::time_point appliedAt;
    // The main window's answer to the select-profile message, posted as the switching posts it.
    app::ProgramSwitching switching{models,
                                    [this](std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam) {
                                        noticedAt = Clock::now();
                                        services.Loop().Post([this, wParam, lParam] {
                                            const auto target = app::ProgramSwitching::Accept(wParam, lParam, 1, 1);
                                            if (target) {
                                                model->SelectProfile(target->profile);
                                                switchedAt = Clock::now();
                                                model->Apply(false);
                                                appliedAt = Clock::now();
                                                switched = true;
                                            }
                                        });
                                    },
                                    [] { return std::intptr_t{1}; }};
};

double MeanMs(const std::vector<double>& seconds)
{
    double sum = 0;
    for (const double each : seconds) {
        sum += each;
    }
    return seconds.empty() ? 0 : sum / static_cast<double>(seconds.size()) * 1000;
}

// Times of the runs: to the switch, to the source's notice before it and to the end of the Apply after it.
void ReportAgainst(benchmark::State& state, const std::vector<double>& seconds, const std::vector<double>& noticed,
                   const std::vector<double>& applied, double targetSeconds)
{
    state.counters["notice_ms"] = MeanMs(noticed);
    state.counters["applied_ms"] = MeanMs(applied);
    double worst = 0;
    for (const double each : seconds) {
        worst = std::max(worst, each);
    }
    const double mean = MeanMs(seconds) / 1000;
    state.counters["mean_ms"] = mean * 1000;
    state.counters["worst_ms"] = worst * 1000;
    state.counters["target_ratio"] = mean / targetSeconds;
    state.counters["worst_target_ratio"] = worst / targetSeconds;
}

void BM_SwitchByNewWindow(benchmark::State& state)
{
    Display* display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
    SwitchRig rig;
    std::unique_ptr<platform::X11ProgramWatch> watch =
        display != nullptr ? platform::X11ProgramWatch::Open(rig.services.Loop()) : nullptr;
    if (watch == nullptr) {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
        state.SkipWithError("needs an X display with an EWMH window manager");
        return;
    }
    rig.Watch(std::move(watch));
    fwtest::SpawnedProgram program(rig.linked.string(), {"60"});
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    std::vector<double> seconds;
    std::vector<double> noticed;
    std::vector<double> applied;
    for (auto _ : state) {
        rig.Reset();
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 60, 40, 0, 0, 0);
        const unsigned long pid = static_cast<unsigned long>(program.Pid());
        XChangeProperty(display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(display, window);
        XFlush(display);
        double notice = 0;
        double apply = 0;
        const std::optional<double> took = rig.WaitForSwitch(Clock::now(), std::chrono::seconds(2), notice, apply);
        XDestroyWindow(display, window);
        XSync(display, False);
        if (!took) {
            state.SkipWithError("the new window did not switch the keyboard");
            break;
        }
        state.SetIterationTime(*took);
        seconds.push_back(*took);
        noticed.push_back(notice);
        applied.push_back(apply);
    }
    XCloseDisplay(display);
    ReportAgainst(state, seconds, noticed, applied, 0.100);
}
BENCHMARK(BM_SwitchByNewWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SwitchByNewProcess(benchmark::State& state)
{
    SwitchRig rig;
    rig.Watch(std::make_unique<platform::ProcProgramWatch>(rig.services.Loop()));
    std::vector<double> seconds;
    std::vector<double> noticed;
    std::vector<double> applied;
    for (auto _ : state) {
        rig.Reset();
        const Clock::time_point start = Clock::now();
        fwtest::SpawnedProgram program(rig.linked.string(), {"60"});
        double notice = 0;
        double apply = 0;
        const std::optional<double> took = rig.WaitForSwitch(start, std::chrono::seconds(3), notice, apply);
        if (!took) {
            state.SkipWithError("the new process did not switch the keyboard");
            break;
        }
        state.SetIterationTime(*took);
        seconds.push_back(*took);
        noticed.push_back(notice);
        applied.push_back(apply);
    }
    ReportAgainst(state, seconds, noticed, applied, 1.1);
}
BENCHMARK(BM_SwitchByNewProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Looks at a /proc tree in which nothing is new, against the 2 ms a look may take.
void TimeLooks(benchmark::State& state, const fs::path& procRoot)
{
    platform::ProcessScan scan(procRoot, ::getuid());
    scan.Baseline();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan.NewPrograms());
    }
    state.counters["processes"] = static_cast<double>(scan.KnownCount());
    state.counters["target_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.002,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessScanLook(benchmark::State& state)
{
    fwtest::TempFolder folder{"fw-bench-scan"};
    std::vector<std::unique_ptr<fwtest::SpawnedProgram>> running;
    for (int i = 0; i < 300; ++i) {
        running.push_back(std::make_unique<fwtest::SpawnedProgram>("sleep", std::vector<std::string>{"120"}));
    }
    TimeLooks(state, "/proc");
}
BENCHMARK(BM_ProcessScanLook)->Unit(benchmark::kMicrosecond);

// Processor time of this process so far, user and system, in seconds.
double ProcessorSeconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_ProcWatchIdleMinute(benchmark::State& state)
{
    int argc = 1;
    char name[] = "program_switching_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    platform::QtEventLoop loop;
    platform::ProcProgramWatch watch(loop);
    int told = 0;
    watch.SetHandler([&](const platform::ProgramStart&) { ++told; });
    constexpr auto kMinute = std::chrono::seconds(60);
    double share = 0;
    for (auto _ : state) {
        watch.SetWatching(true);
        const double before = ProcessorSeconds();
        const Clock::time_point start = Clock::now();
        while (Clock::now() - start < kMinute) {
            loop.ProcessEvents(std::chrono::seconds(1));
        }
        const double used = ProcessorSeconds() - before;
        watch.SetWatching(false);
        share = used / std::chrono::duration<double>(kMinute).count();
        state.SetIterationTime(used);
    }
    state.counters["core_percent"] = share * 100;
    state.counters["target_ratio"] = share * 100 / 0.2;
    state.counters["told"] = told;
}
BENCHMARK(BM_ProcWatchIdleMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A made-up /proc of count processes of this user: children of one shell running scripts, programs and a Wine
// game, as a desktop has them.
void FillMadeUpProc(const fwtest::MadeUpProc& proc, int count)
{
    const fs::path shell = proc.File("usr/bin/bash");
    const fs::path python = proc.File("usr/bin/python3");
    const fs::path wine = proc.File("usr/bin/wine64-preloader");
    const fs::path program = proc.File("usr/lib/app/app");
    const fs::path script = proc.File("home/u/bin/tool.py");
    proc.Add(1, {shell, {"bash"}, 0, 1});
    for (int pid = 2; pid <= count; ++pid) {
        switch (pid % 4) {
        case 0:
            proc.Add(pid, {python, {"python3", script.string(), "--watch"}, 1, 100});
            break;
        case 1:
            proc.Add(pid, {wine, {"Z:\\opt\\games\\Game.exe", "-windowed"}, 1, 100});
            break;
        default:
            proc.Add(pid, {program, {program.string(), "--type=renderer", "--lang=en"}, 1, 100});
            break;
        }
    }
    proc.SetUptime(100);
}

void BM_MadeUpProcLook(benchmark::State& state)
{
    const fwtest::MadeUpProc proc;
    FillMadeUpProc(proc, static_cast<int>(state.range(0)));
    TimeLooks(state, proc.Root());
}
BENCHMARK(BM_MadeUpProcLook)->Arg(300)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_MadeUpProcAllNew(benchmark::State& state)
{
    const fwtest::MadeUpProc proc;
    FillMadeUpProc(proc, static_cast<int>(state.range(0)));
    std::size_t told = 0;
    for (auto _ : state) {
        platform::ProcessScan scan(proc.Root(), ::getuid());
        told = scan.NewPrograms().size();
        benchmark::DoNotOptimize(told);
    }
    state.counters["told"] = static_cast<double>(told);
}
BENCHMARK(BM_MadeUpProcAllNew)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
