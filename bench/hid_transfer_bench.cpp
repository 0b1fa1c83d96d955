// The HID transfer primitives of the device base class against a software keyboard.
//
// Overhead: with the keyboard answering at once and the clock advanced by the waits themselves (manual
// time), what remains is what the program adds to one acknowledged command or one feature read: building
// the report, the emulated interface, the event loop handing the acknowledgement over, the checks.
//
// Full speed: a keyboard that takes 1 ms per transfer like a full-speed device, on real time. One feature
// read cannot take less than the 2 ms the program keeps between transfers plus that 1 ms, so 1000 reads
// have a floor of 3 s; "floor_ratio" is the measured time over that floor.

#include "tests/support/fake_device_services.h"
#include "tests/support/test_model.h"

#include "device/protocol.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

namespace proto = device::protocol;

// A model object with its keyboard attached.
struct Rig
{
    explicit Rig(fake::FakeDeviceServices::Time time) : services(time), controller(services.Loop()), events({&model})
    {
        services.SetHid(&controller);
        services.SetModels({&model});
        controller.SetEvents(&events);
        static_cast<void>(controller.Plug(keyboard));
        services.Drain();
    }

    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    fake::TestModel model{services, device::ModelKind::Vq47};
    fake::ModelTableEvents events;
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard =
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
};

void BM_AcknowledgedCommandOverhead(benchmark::State& state)
{
    Rig rig(fake::FakeDeviceServices::Time::Manual);
    if (!rig.model.IsOpen()) {
        state.SkipWithError("the keyboard did not attach");
        return;
    }
    for (auto _ : state) {
        if (!rig.model.SendCommand(static_cast<std::uint8_t>(proto::Command::Greet), 0, {})) {
            state.SkipWithError("command not acknowledged");
            return;
        }
        rig.keyboard->ClearLog();
    }
}
BENCHMARK(BM_AcknowledgedCommandOverhead);

void BM_FeatureReadOverhead(benchmark::State& state)
{
    Rig rig(fake::FakeDeviceServices::Time::Manual);
    const auto length = static_cast<std::size_t>(state.range(0));
    const auto feature = length == 1 ? proto::Feature::MemoryStatus : proto::Feature::Memory;
    std::vector<std::uint8_t> data(length);
    for (auto _ : state) {
        if (!rig.model.GetFeatureReport(proto::Id(feature), data)) {
            state.SkipWithError("feature read failed");
            return;
        }
        rig.keyboard->ClearLog();
    }
}
BENCHMARK(BM_FeatureReadOverhead)->Arg(proto::kMemoryStatusLength)->Arg(proto::kMemoryTransferLength);

void BM_ThousandFeatureReadsAt1ms(benchmark::State& state)
{
    constexpr int kReads = 1000;
    constexpr double kFloorSeconds = kReads * (0.002 + 0.001);
    Rig rig(fake::FakeDeviceServices::Time::Real);
    rig.keyboard->SetLatency(std::chrono::milliseconds(1));
    std::vector<std::uint8_t> status(proto::kMemoryStatusLength);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kReads; ++i) {
            if (!rig.model.GetFeatureReport(proto::Id(proto::Feature::MemoryStatus), status)) {
                state.SkipWithError("feature read failed");
                return;
            }
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        rig.keyboard->ClearLog();
    }
    state.counters["floor_ratio"] = seconds / static_cast<double>(state.iterations()) / kFloorSeconds;
}
BENCHMARK(BM_ThousandFeatureReadsAt1ms)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
