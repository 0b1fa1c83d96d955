// The update window's share of a whole firmware update: the VQ47 software keyboard takes 1 ms per transfer, on
// real time, and is updated from its built-in image once through the window (list page, "Update", progress
// bar and state texts drawn on its skin) and once through the same controller with a view that shows nothing.
// Both are timed from "Update" up to the moment the state turns to "Device reboot", when every block is written
// and verified: the keyboard's restart and the program's read of the restarted keyboard come after it and are
// neither timed nor counted. time_over_floor compares each with the protocol floor of that same stretch (the
// latency of every feature report the keyboard saw in it); the window should add nothing measurable.

#include "tests/support/update_bench.h"

#include "update/form_update.h"
#include "update/update_elements.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>

namespace {

constexpr std::chrono::microseconds kLatency(1000);
constexpr int kRebooting = static_cast<int>(device::FirmwareUpdateText::Rebooting);

// Where the timed stretch ends: the first "Device reboot" state, with the feature reports the keyboard saw up to
// then.
struct Stop
{
    explicit Stop(const emulator::SoftwareKeyboard& watched) : keyboard(watched) {}

    void OnState(int row)
    {
        if (row == kRebooting && !at) {
            at = std::chrono::steady_clock::now();
            transfers = keyboard.Log().size();
        }
    }

    const emulator::SoftwareKeyboard& keyboard;
    std::optional<std::chrono::steady_clock::time_point> at;
    std::size_t transfers = 0;
};

class SilentView final : public update::UpdateView
{
public:
    explicit SilentView(Stop& stop) : stop_(stop) {}
    void SetProgressRange(int) override {}
    void SetProgressPosition(int) override {}
    void SetProgressToMaximum() override {}
    void ShowState(int row) override { stop_.OnState(row); }
    void ShowFirmwareName(const std::string&) override {}
    void SetFirmwareNameEnabled(bool) override {}

private:
    Stop& stop_;
};

void Report(benchmark::State& state, double transfers, double seconds)
{
    const double runs = static_cast<double>(state.iterations());
    const double floorSeconds = (transfers / runs) * static_cast<double>(kLatency.count()) / 1e6;
    state.counters["transfers"] = transfers / runs;
    state.counters["floor_ms"] = floorSeconds * 1000;
    state.counters["time_over_floor"] = (seconds / runs) / floorSeconds;
}

template <class Run> void Measure(benchmark::State& state, Run run)
{
    double transfers = 0;
    double seconds = 0;
    for (auto _ : state) {
        fwtest::UpdateBench bench(0x0003, 0x0001, fake::FakeDeviceServices::Time::Real);
        bench.services.skinsFolder = std::filesystem::path(FW_BINARY_DIR) / "skins";
        bench.keyboard47->SetLatency(kLatency);
        bench.update.CheckAvailability();
        bench.keyboard47->ClearLog();
        Stop stop(*bench.keyboard47);

        const auto start = std::chrono::steady_clock::now();
        const bool updated = run(bench, stop);
        if (!updated || !stop.at || bench.vq47->FirmwareVersion() != 0x0005) {
            state.SkipWithError("the update failed");
            return;
        }
        const std::chrono::duration<double> elapsed = *stop.at - start;
        state.SetIterationTime(elapsed.count());
        transfers += static_cast<double>(stop.transfers);
        seconds += elapsed.count();
    }
    Report(state, transfers, seconds);
}

void BM_UpdateThroughTheWindow(benchmark::State& state)
{
    Measure(state, [](fwtest::UpdateBench& bench, Stop& stop) {
        update::TFormUpdate form(bench.services, bench.update, [] { return QRect(0, 0, 900, 600); });
        if (!form.Open(false)) {
            return false;
        }
        // The window shows every state through the text it asks for.
        bench.services.textSource = [&stop](int row) {
            stop.OnState(row);
            return "text " + std::to_string(row);
        };
        form.Click(update::kUpdate);
        form.Finish();
        return true;
    });
}

void BM_UpdateWithoutAWindow(benchmark::State& state)
{
    Measure(state, [](fwtest::UpdateBench& bench, Stop& stop) {
        SilentView view(stop);
        return bench.update.UpdateChecked(view, {}) == 1;
    });
}

BENCHMARK(BM_UpdateThroughTheWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateWithoutAWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
