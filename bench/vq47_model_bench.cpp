// The VQ47 model against a software keyboard that takes 1 ms per transfer, like a full-speed device, on
// real time.
//
// Attach: greeting, description, the whole settings memory read and its validation (the keyboard's memory
// is valid and equal to the profile, so nothing is written). Apply: a profile that differs from the keyboard
// in every block, so every block and every key action is written.
//
// Every transfer costs at least the 2 ms the program keeps between transfers plus the keyboard's 1 ms, so
// the floor is transfers x 3 ms; "floor_ratio" is the measured time over that floor. The rest is the wake-up
// latency of the 2 ms waits and the keyboard's 1 ms (per transfer) and, for Apply, the five profile files it
// saves (BM_Vq47SaveProfiles).

#include "tests/support/real_time_vq47.h"

#include "device/model/keyboard_model.h"
#include "device/vq47/class_device_vq47.h"
#include "device/vq47/vq47_description.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFloorMsPerTransfer = 3.0;

// The keyboard memory that holds a profile's blocks.
std::vector<std::uint8_t> MemoryOf(const device::ModelProfile& profile)
{
    const device::MemoryMap map = device::MakeMemoryMap(device::kVq47Description.Protocol());
    std::vector<std::uint8_t> memory(device::kVq47Description.Protocol().MemorySize(), 0);
    for (const device::MemoryBlock& block : {map.state, map.palettes, map.customKeys, map.colourMaps, map.keyActions}) {
        std::copy_n(profile.Bytes().begin() + static_cast<std::ptrdiff_t>(block.profileOffset), block.size,
                    memory.begin() + block.address);
    }
    return memory;
}

// Changes every block of a profile: state, palettes, custom keys, each colour map, each key action.
void ChangeEveryBlock(device::ModelProfile& profile)
{
    using namespace device;
    profile.SetState(state_byte::kEffect, static_cast<std::uint8_t>((profile.State(state_byte::kEffect) + 1) % 18));
    profile.SetPaletteColour(kEffectPalette, 0, profile.PaletteColour(kEffectPalette, 0) ^ 0x010101);
    profile.CustomKeyBlock()[0] ^= 0x04;
    for (int map = 0; map < 5; ++map) {
        profile.SetMapColour(map, 0, profile.MapColour(map, 0) ^ 0x000001);
    }
    for (int key = 0; key < 104; ++key) {
        ButtonRecord record = *profile.KeyRecord(key);
        KeyAction action = record.Action();
        action.SetRepeat(static_cast<std::uint8_t>(action.Repeat() + 1));
        record.SetAction(action);
        profile.SetKeyRecord(key, record);
    }
}

// A keyboard whose memory holds the active profile.
struct Rig : fwtest::RealTimeVq47
{
    Rig() { (void)keyboard->SetMemory(MemoryOf(*model->Profiles().Profile(model->ActiveProfile()))); }
};

void Report(benchmark::State& state, std::size_t transfers, double seconds)
{
    state.counters["transfers"] = static_cast<double>(transfers);
    state.counters["floor_ms"] = static_cast<double>(transfers) * kFloorMsPerTransfer;
    state.counters["floor_ratio"] = seconds * 1000.0 / (static_cast<double>(transfers) * kFloorMsPerTransfer);
}

void BM_Vq47Attach(benchmark::State& state)
{
    for (auto _ : state) {
        Rig rig;
        const auto start = Clock::now();
        (void)rig.controller.Plug(rig.keyboard);
        rig.services.Drain();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!rig.model->DataLoaded() || !rig.model->Link().DescriptionValid()) {
            state.SkipWithError("the keyboard was not read");
            return;
        }
        state.SetIterationTime(seconds);
        Report(state, rig.keyboard->Log().size(), seconds);
    }
}
BENCHMARK(BM_Vq47Attach)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Vq47ApplyEveryBlock(benchmark::State& state)
{
    for (auto _ : state) {
        Rig rig;
        (void)rig.controller.Plug(rig.keyboard);
        rig.services.Drain();
        ChangeEveryBlock(rig.model->Profiles().Current());
        rig.keyboard->ClearLog();
        const auto start = Clock::now();
        rig.model->Apply(true);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (rig.keyboard->Memory()[device::state_byte::kEffect] !=
            rig.model->Profiles().Current().State(device::state_byte::kEffect)) {
            state.SkipWithError("the profile was not written");
            return;
        }
        state.SetIterationTime(seconds);
        Report(state, rig.keyboard->Log().size(), seconds);
    }
}
BENCHMARK(BM_Vq47ApplyEveryBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Part of what an Apply adds to its transfers: the five profile files it saves.
void BM_Vq47SaveProfiles(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state) {
        rig.model->Profiles().Save(-1);
    }
}
BENCHMARK(BM_Vq47SaveProfiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
