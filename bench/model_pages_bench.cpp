// The pages of the VQ47 against its software keyboard, offscreen.
//
// Page switch: choosing the backlight or the assignment page (they take turns) up to a painted window, the
// window grabbed so that every widget on it is painted; the target is one 60 Hz frame, 16.7 ms
// ("frame_ratio" is the time over that). LED frame: the whole keyboard picture painted from an LED snapshot
// whose colours change every frame; the target is 2 ms ("target_ratio").

#include "tests/app/test_application.h"
#include "tests/support/fake_device_services.h"
#include "tests/support/fake_page_host.h"
#include "tests/support/temp_folder.h"

#include "device/model/led_picture.h"
#include "device/pages/model_pages.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kLedFrameMs = 2.0;

struct PagesOfVq47
{
    PagesOfVq47() : controller(services.Loop())
    {
        services.configFolder = folder.Path();
        services.SetHid(&controller);
        model = std::make_unique<device::TClassDeviceVQ47_1>(services);
        pages = std::make_unique<pages::TModelPages>(*model, host);
        services.SetModels({model.get()});
        events = std::make_unique<fake::ModelTableEvents>(std::vector<device::TClassDevice*>{model.get()});
        controller.SetEvents(events.get());
        built = model->BuildPages(FW_BINARY_DIR "/skins", 0, 0);
        model->ApplyLanguage();
        controller.Plug(keyboard);
        services.Drain();
        host.window.resize(860, 320);
        host.window.show();
    }

    // The application comes before any widget.
    bool application = (testing_app::EnsureApplication(), true);
    fake::FakeDeviceServices services;
    fwtest::TempFolder folder;
    emulator::EmulatedHidController controller;
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard =
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
    std::unique_ptr<device::TKeyboardModel> model;
    fake::FakePageHost host;
    std::unique_ptr<pages::TModelPages> pages;
    std::unique_ptr<fake::ModelTableEvents> events;
    bool built = false;
};

double MillisecondsPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration total)
{
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
}

void BM_SwitchToPaintedPage(benchmark::State& state)
{
    PagesOfVq47 fixture;
    if (!fixture.built) {
        state.SkipWithError("the page skins are not generated");
        return;
    }
    int page = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fixture.model->SelectPage(page);
        benchmark::DoNotOptimize(fixture.host.window.grab());
        page = page == 1 ? 2 : 1;
    }
    state.counters["frame_ratio"] =
        MillisecondsPerIteration(state, std::chrono::steady_clock::now() - start) / kFrameMs;
}
BENCHMARK(BM_SwitchToPaintedPage)->Unit(benchmark::kMillisecond);

void BM_LedPreviewFrame(benchmark::State& state)
{
    PagesOfVq47 fixture;
    if (!fixture.built) {
        state.SkipWithError("the page skins are not generated");
        return;
    }
    fixture.model->SelectPage(1);
    // Every key and side light of the picture, lit.
    device::LedPicture picture;
    const skin::TSkin& skin = fixture.pages->Picture()->Skin();
    for (const auto& element : skin.Elements()) {
        picture.push_back({element->Name(), core::MakeColour(200, 40, 10), 100});
    }
    std::uint8_t shade = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (device::LedPaint& paint : picture) {
            paint.colour = core::MakeColour(shade, static_cast<std::uint8_t>(255 - shade), 40);
        }
        fixture.pages->ShowLedPicture(picture);
        ++shade;
    }
    state.counters["target_ratio"] =
        MillisecondsPerIteration(state, std::chrono::steady_clock::now() - start) / kLedFrameMs;
}
BENCHMARK(BM_LedPreviewFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
