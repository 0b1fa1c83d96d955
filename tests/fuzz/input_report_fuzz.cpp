// Input reports of an attached keyboard: the state report (1), a launch key (17) and "settings changed on
// the keyboard" (114), alone and arriving while the model writes, restores or selects a profile.
//
// Both models are attached once to their software keyboards; each input is a list of steps: queue a report
// on one keyboard, start an operation of one model (the queued reports then arrive during its transfers),
// or let time pass.
#include "tests/support/fake_device_services.h"
#include "tests/support/temp_folder.h"

#include "device/protocol.h"
#include "device/vq31/class_device_vq31.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <vector>

namespace {

namespace protocol = device::protocol;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct World
{
    World() : controller(services.Loop())
    {
        // The models read their profiles from the configuration folder as they are made.
        services.configFolder = folder.Path();
        services.SetHid(&controller);
        models = {std::make_unique<device::TClassDeviceVQ31_1>(services),
                  std::make_unique<device::TClassDeviceVQ47_1>(services)};
        services.SetModels({models[0].get(), models[1].get()});
        events = std::make_unique<fake::ModelTableEvents>(
            std::vector<device::TClassDevice*>{models[0].get(), models[1].get()});
        controller.SetEvents(events.get());
    }

    void RunFor(milliseconds time) { services.RunFor(time); }

    // Every keyboard plugged in and its model attached, as at the start of each input.
    void Attach()
    {
        bool plugged = false;
        for (std::size_t i = 0; i < keyboards.size(); ++i) {
            if (!models[i]->IsOpen()) {
                (void)controller.Unplug(*keyboards[i]);
                controller.Plug(keyboards[i]);
                plugged = true;
            }
        }
        if (plugged) {
            RunFor(milliseconds(300));
        }
    }

    fwtest::TempFolder folder{"fenwarde-fuzz-input"};
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    std::array<std::unique_ptr<device::TClassDevice>, 2> models;
    std::array<std::shared_ptr<emulator::SoftwareKeyboard>, 2> keyboards = {
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq31),
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47)};
    std::unique_ptr<fake::ModelTableEvents> events;
};

// Mostly well-formed command reports with one of the three kinds, sometimes anything at all.
std::vector<std::uint8_t> Report(FuzzedDataProvider& input)
{
    constexpr std::array<std::uint8_t, 4> kKinds = {protocol::kStateReport, protocol::kLaunchRequest,
                                                    protocol::kSettingsChanged, 0};
    std::vector<std::uint8_t> report;
    if (input.ConsumeIntegralInRange(0, 7) == 0) {
        report =
            input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 2 * protocol::kReportLength));
    } else {
        report = input.ConsumeBytes<std::uint8_t>(protocol::kReportLength);
        report.resize(protocol::kReportLength);
        report[0] = protocol::kCommandReportId;
        const std::uint8_t kind = input.PickValueInArray(kKinds);
        if (kind != 0) {
            report[1] = kind;
        }
    }
    return report;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    world.Attach();
    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) {
        const std::size_t which = input.ConsumeIntegralInRange<std::size_t>(0, 1);
        device::TClassDevice& model = *world.models[which];
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0:
            model.Apply(input.ConsumeBool());
            break;
        case 1:
            model.Restore(false);
            break;
        case 2:
            model.OnProfileSelected(input.ConsumeIntegralInRange(-1, 5));
            break;
        case 3:
            world.RunFor(milliseconds(input.ConsumeIntegralInRange(0, 400)));
            break;
        default:
            world.keyboards[which]->SendReport(Report(input));
            break;
        }
    }
    world.RunFor(milliseconds(300));
    return 0;
}
