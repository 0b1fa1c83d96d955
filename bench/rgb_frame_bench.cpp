// A lighting client's frames to the VQ47's live colour map, through the whole server path: UpdateLeds packets
// into the session, the controllers' profile, the send gathered on the event loop, the keyboard's sequencer and
// the live transfers, against a software keyboard that takes 1 ms per transfer, on real time.
//
// The client sends a new frame every millisecond, far faster than the keyboard takes them, for two seconds.
// Each frame carries its number in the Escape key's colour; every millisecond the bench looks at what the
// keyboard shows. "fps" is the frames shown per second; a frame's transfers (begin live, the colour map, its
// status read, end live) cost at least the program's 2 ms gap plus the keyboard's 1 ms each, so the floor is
// transfers per frame x 3 ms and "floor_ratio" the measured frame period over it (the goal: at most 1.2).
// "max_age_periods" is the age of the oldest frame the keyboard ever showed, when it showed it, in frame
// periods: coalescing means it is never more than about one (the frame that arrived while the last one was
// being sent).

#include "rgb_server/keyboard_controllers.h"
#include "rgb_server/sdk_session.h"
#include "tests/support/real_time_vq47.h"

#include "device/model/keyboard_model.h"
#include "device/model/lighting.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFloorMsPerTransfer = 3.0;
constexpr auto kRun = std::chrono::milliseconds(2000);
constexpr int kEscape = 0;

struct Rig : fwtest::RealTimeVq47
{
    Rig()
    {
        (void)controller.Plug(keyboard);
        services.Drain();
        controllers.SetKeyboards({model.get()});
        controllers.onChanges = [this] { services.Loop().Post([this] { controllers.SendChanges(); }); };
    }

    // The frame number the keyboard shows on Escape.
    std::uint32_t Shown() const
    {
        const auto cell = device::ColourCellOf(model->Description(), model->Link().Matrix(), kEscape);
        const device::protocol::ModelProtocol& protocol = model->Description().Protocol();
        const std::size_t cells = device::protocol::kMatrixRows * protocol.colourMapColumns;
        const std::size_t at =
            protocol.ColourMapAddress(model->Profiles().Current().State(device::state_byte::kUserMap)) +
            cell.value_or(0);
        const core::Bytes live = keyboard->LiveImage();
        return core::MakeColour(live[at], live[at + cells], live[at + 2 * cells]);
    }

    rgb::KeyboardControllers controllers;
};

// An UpdateLeds packet for every LED of the VQ47 with the frame's number on Escape (LED 0).
std::vector<std::uint8_t> FramePacket(std::uint32_t number, std::size_t leds)
{
    rgb::PacketWriter body;
    body.U32(0);
    body.U16(static_cast<std::uint16_t>(leds));
    body.U32(number);
    for (std::size_t i = 1; i < leds; ++i) {
        body.U32(core::MakeColour(static_cast<std::uint8_t>(number + i), 0x40, static_cast<std::uint8_t>(i)));
    }
    body.PatchSize(0);
    return rgb::MakePacket(0, rgb::PacketId::UpdateLeds, body.Take());
}

void BM_RgbFramesToTheLiveColourMap(benchmark::State& state)
{
    for (auto _ : state) {
        Rig rig;
        rgb::SdkSession session(
            rig.controllers, [](std::vector<std::uint8_t>) {}, "bench");
        rig.controllers.SetCustomMode(0);
        rig.services.Drain();
        rig.keyboard->ClearLog();
        const std::size_t leds = rig.controllers.Describe(0).leds.size();

        std::map<std::uint32_t, Clock::time_point> sent;
        std::uint32_t next = 1;
        std::uint32_t lastShown = rig.Shown();
        Clock::time_point lastShownAt = Clock::now();
        std::vector<double> agesMs;
        std::vector<double> periodsMs;
        const auto start = Clock::now();
        std::unique_ptr<device::DeviceTimer> client;
        client = rig.services.CreateTimer([&] {
            const Clock::time_point now = Clock::now();
            if (now - start >= kRun) {
                client->Stop();
                return;
            }
            const std::uint32_t shown = rig.Shown();
            if (shown != lastShown && sent.contains(shown)) {
                agesMs.push_back(std::chrono::duration<double, std::milli>(now - sent[shown]).count());
                periodsMs.push_back(std::chrono::duration<double, std::milli>(now - lastShownAt).count());
                lastShown = shown;
                lastShownAt = now;
            }
            sent[next] = now;
            if (!session.Receive(FramePacket(next++, leds))) {
                state.SkipWithError("the server refused a frame");
            }
        });
        client->Start(1);
        // The fake services wait for posted events only: short pumps let the client's timer run on time.
        while (client->IsActive()) {
            rig.services.PumpEvents(std::chrono::microseconds(100));
        }
        rig.services.Drain();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        std::size_t maps = 0;
        for (const emulator::LoggedReport& report : rig.keyboard->Log()) {
            maps += report.kind == emulator::LoggedReport::Kind::SetFeature && report.bytes.at(0) == 32 ? 1 : 0;
        }
        if (maps == 0 || agesMs.size() < 2) {
            state.SkipWithError("no frame reached the keyboard");
            return;
        }
        const double transfersPerFrame = static_cast<double>(rig.keyboard->Log().size()) / static_cast<double>(maps);
        const double periodMs = seconds * 1000.0 / static_cast<double>(maps);
        double maxAge = 0;
        double meanPeriod = 0;
        // The first period runs from the start, not from a shown frame.
        for (std::size_t i = 1; i < agesMs.size(); ++i) {
            maxAge = std::max(maxAge, agesMs[i]);
            meanPeriod += periodsMs[i];
        }
        meanPeriod /= static_cast<double>(agesMs.size() - 1);
        state.SetIterationTime(seconds);
        state.counters["frames_sent"] = static_cast<double>(next - 1);
        state.counters["frames_shown"] = static_cast<double>(maps);
        state.counters["fps"] = static_cast<double>(maps) / seconds;
        state.counters["transfers_per_frame"] = transfersPerFrame;
        state.counters["floor_fps"] = 1000.0 / (transfersPerFrame * kFloorMsPerTransfer);
        state.counters["floor_ratio"] = periodMs / (transfersPerFrame * kFloorMsPerTransfer);
        state.counters["max_age_ms"] = maxAge;
        state.counters["max_age_periods"] = maxAge / meanPeriod;
    }
}
BENCHMARK(BM_RgbFramesToTheLiveColourMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
