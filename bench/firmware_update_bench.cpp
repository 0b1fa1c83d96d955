// A whole firmware update (29696-byte application) against a software keyboard that takes 1 ms per
// transfer, on real time. The floor is what the protocol cannot go below: the latency of every feature
// report written or read, plus the 10 ms pause before the restart command. The same update without
// latency shows the update's own work apart from the keyboard's; on a loaded machine the keyboard's
// sleeps overshoot, which the first figure includes.

#include "tests/support/fake_device_services.h"
#include "tests/support/synthetic_firmware.h"
#include "tests/support/updatable_model.h"

#include "device/firmware_image.h"
#include "device/firmware_update.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

class SilentPresenter final : public device::FirmwareUpdatePresenter
{
public:
    void SetProgressRange(int) override {}
    void SetProgressPosition(int) override {}
    void SetProgressToMaximum() override {}
    void ShowState(int) override {}
};

std::optional<device::ValidatedFirmware> Firmware()
{
    const std::vector<std::uint8_t> data = fwtest::MakeBuiltInFirmware(device::kVq47Firmware);
    auto image = device::LoadFirmwareFromMemory(data);
    if (!image) {
        return std::nullopt;
    }
    return device::ValidateFirmware(std::move(*image), device::kVq47Firmware.builtInName, device::kVq47Firmware);
}

// state.range(0): microseconds each transfer takes. At 0 the time is the update's own work alone.
void BM_WholeUpdate(benchmark::State& state)
{
    const std::chrono::microseconds latency(state.range(0));
    const std::optional<device::ValidatedFirmware> firmware = Firmware();
    if (!firmware) {
        state.SkipWithError("no valid firmware image");
        return;
    }
    double transfers = 0;
    double transactions = 0;
    double seconds = 0;
    for (auto _ : state) {
        fake::FakeDeviceServices services(fake::FakeDeviceServices::Time::Real);
        emulator::EmulatedHidController controller(services.Loop());
        auto keyboard = std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
        fwtest::UpdatableModel model(services);
        fake::ModelTableEvents events({&model});
        services.SetHid(&controller);
        services.SetModels({&model});
        controller.SetEvents(&events);
        keyboard->SetLatency(latency);
        static_cast<void>(controller.Plug(keyboard));
        services.Drain();
        device::FirmwareUpdateFlags marks;
        SilentPresenter presenter;
        device::FirmwareUpdater updater(model, marks, presenter);

        const auto start = std::chrono::steady_clock::now();
        const device::FirmwareUpdateResult result = updater.Run(*firmware);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        if (!result.succeeded) {
            state.SkipWithError("the update failed");
            return;
        }
        transfers += result.featureWrites + result.featureReads;
        transactions += result.transactions;
        seconds += elapsed.count();
    }
    const double runs = static_cast<double>(state.iterations());
    const double floorSeconds = (transfers / runs) * static_cast<double>(latency.count()) / 1e6 + 0.010;
    state.counters["transactions"] = transactions / runs;
    state.counters["transfers"] = transfers / runs;
    state.counters["floor_ms"] = floorSeconds * 1000;
    state.counters["time_over_floor"] = (seconds / runs) / floorSeconds;
}

BENCHMARK(BM_WholeUpdate)->Arg(1000)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
