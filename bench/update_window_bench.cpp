// The update window's share of a whole firmware update: the VQ47 software keyboard takes 1 ms per transfer, on
// real time, and is updated from its built-in image once through the window (list page, "Update", progress
// bar and state texts drawn on its skin) and once through the same controller with a view that shows nothing.
// time_over_floor compares each with the protocol floor (every feature report's latency plus the 10 ms pause
// before the restart); the window should add nothing measurable.

#include "tests/support/update_bench.h"

#include "update/form_update.h"
#include "update/update_elements.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr std::chrono::microseconds kLatency(1000);

class SilentView final : public update::UpdateView
{
public:
    void SetProgressRange(int) override {}
    void SetProgressPosition(int) override {}
    void SetProgressToMaximum() override {}
    void ShowState(int) override {}
    void ShowFirmwareName(const std::string&) override {}
    void SetFirmwareNameEnabled(bool) override {}
};

// Feature reports the keyboard saw during the update.
double Transfers(const emulator::SoftwareKeyboard& keyboard)
{
    return static_cast<double>(keyboard.Log().size());
}

void Report(benchmark::State& state, double transfers, double seconds)
{
    const double runs = static_cast<double>(state.iterations());
    const double floorSeconds = (transfers / runs) * static_cast<double>(kLatency.count()) / 1e6 + 0.010;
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

        const auto start = std::chrono::steady_clock::now();
        const bool updated = run(bench);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        if (!updated || bench.vq47->FirmwareVersion() != 0x0005) {
            state.SkipWithError("the update failed");
            return;
        }
        transfers += Transfers(*bench.keyboard47);
        seconds += elapsed.count();
    }
    Report(state, transfers, seconds);
}

void BM_UpdateThroughTheWindow(benchmark::State& state)
{
    Measure(state, [](fwtest::UpdateBench& bench) {
        update::TFormUpdate form(bench.services, bench.update, [] { return QRect(0, 0, 900, 600); });
        if (!form.Open(false)) {
            return false;
        }
        form.Click(update::kUpdate);
        form.Finish();
        return true;
    });
}

void BM_UpdateWithoutAWindow(benchmark::State& state)
{
    Measure(state, [](fwtest::UpdateBench& bench) {
        SilentView view;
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
