// What clients send to the lighting server: packets of every request the server speaks (and others), with
// bodies of any length and content, for controllers that exist and ones that do not, cut into reads anywhere,
// reaching the two attached software keyboards' controllers; the changes are then sent to the keyboards.
#include "rgb_server/keyboard_controllers.h"
#include "rgb_server/sdk_session.h"
#include "tests/support/fake_device_services.h"
#include "tests/support/temp_folder.h"

#include "device/vq31/class_device_vq31.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <vector>

namespace {

// The requests that half the generated packets pick from, so that each handler is reached far more
// often than random 32-bit ids would manage.
constexpr std::array<rgb::PacketId, 14> kRequests = {
    rgb::PacketId::RequestControllerCount,
    rgb::PacketId::RequestControllerData,
    rgb::PacketId::RequestProtocolVersion,
    rgb::PacketId::SetClientName,
    rgb::PacketId::RequestProfileList,
    rgb::PacketId::LoadProfile,
    rgb::PacketId::ResizeZone,
    rgb::PacketId::UpdateLeds,
    rgb::PacketId::UpdateZoneLeds,
    rgb::PacketId::UpdateSingleLed,
    rgb::PacketId::SetCustomMode,
    rgb::PacketId::UpdateMode,
    rgb::PacketId::SaveMode,
    rgb::PacketId::DeviceListUpdated,
};

struct World
{
    // Member order matters: folder and services are declared before controller, so the services
    // already exist when controller is built from their loop.
    World() : controller(services.Loop())
    {
        services.configFolder = folder.Path();
        services.SetHid(&controller);
        models.push_back(std::make_unique<device::TClassDeviceVQ31_1>(services));
        models.push_back(std::make_unique<device::TClassDeviceVQ47_1>(services));
        services.SetModels({models[0].get(), models[1].get()});
        events = std::make_unique<fake::ModelTableEvents>(
            std::vector<device::TClassDevice*>{models[0].get(), models[1].get()});
        controller.SetEvents(events.get());
        for (const auto& keyboard : keyboards) {
            controller.Plug(keyboard);
        }
        // Runs the services' loop for 300 ms so the plugging takes effect before the controllers
        // are handed the two models.
        services.RunFor(std::chrono::milliseconds(300));
        controllers.SetKeyboards({models[0].get(), models[1].get()});
    }

    fwtest::TempFolder folder{"fw-sdk-fuzz"};
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    std::array<std::shared_ptr<emulator::SoftwareKeyboard>, 2> keyboards = {
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq31),
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47)};
    std::vector<std::unique_ptr<device::TKeyboardModel>> models;
    std::unique_ptr<fake::ModelTableEvents> events;
    rgb::KeyboardControllers controllers;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once and shared by every input, so device state left by one run is what the next run
    // starts from.
    static World world;
    std::size_t answered = 0;
    // A fresh session for each input over the shared controllers; its replies are only counted.
    rgb::SdkSession session(
        world.controllers, [&](std::vector<std::uint8_t> bytes) { answered += bytes.size(); }, "127.0.0.1:1");
    FuzzedDataProvider input(data, size);
    std::vector<std::uint8_t> wire;
    while (input.remaining_bytes() > 0) {
        if (input.ConsumeBool()) {
            // Either a known request or any 32-bit value cast to a packet id.
            const auto id = input.ConsumeBool() ? input.PickValueInArray(kRequests)
                                                : static_cast<rgb::PacketId>(input.ConsumeIntegral<std::uint32_t>());
            // Device indices run from 0 to 3, while only two models are given to the controllers.
            const std::uint32_t device = input.ConsumeIntegralInRange<std::uint32_t>(0, 3);
            const std::vector<std::uint8_t> body =
                input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 600));
            const std::vector<std::uint8_t> packet = rgb::MakePacket(device, id, body);
            wire.insert(wire.end(), packet.begin(), packet.end());
        } else {
            // Loose bytes between packets shift the later packet headers to arbitrary offsets in
            // the stream.
            const std::vector<std::uint8_t> raw = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 40));
            wire.insert(wire.end(), raw.begin(), raw.end());
        }
    }
    // Cut into reads of a few sizes, as a socket hands them over; a broken stream ends the connection.
    std::size_t at = 0;
    // Read sizes follow read * 3 % 97 + 1: 1, 4, 13, 40, 24, 73, 26, 79, 44 and so on, always
    // between 1 and 97, so at moves forward on every turn.
    for (std::size_t read = 1; at < wire.size(); read = read * 3 % 97 + 1) {
        // The last read is clipped to the bytes still left.
        const std::size_t length = std::min(read, wire.size() - at);
        // Once Receive refuses, the remaining bytes are never offered.
        if (!session.Receive(core::Bytes(wire).subspan(at, length))) {
            break;
        }
        at += length;
    }
    // The session's changes are sent and then restored, with Drain called after each step.
    world.controllers.SendChanges();
    world.services.Drain();
    world.controllers.RestoreChanged();
    world.services.Drain();
    return 0;
}
