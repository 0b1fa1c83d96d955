#pragma once

#include "tests/support/fake_device_services.h"
#include "tests/support/temp_folder.h"

#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <chrono>
#include <memory>
#include <vector>

namespace fwtest {

// The benchmarks' VQ47: one model object with its own configuration folder and a software keyboard that takes
// 1 ms per transfer, like a full-speed device, on real time; the keyboard is not plugged in yet.
struct RealTimeVq47
{
    RealTimeVq47() : services(fake::FakeDeviceServices::Time::Real), controller(services.Loop())
    {
        services.configFolder = folder.Path();
        services.SetHid(&controller);
        model = std::make_unique<device::TClassDeviceVQ47_1>(services);
        services.SetModels({model.get()});
        events = std::make_unique<fake::ModelTableEvents>(std::vector<device::TClassDevice*>{model.get()});
        controller.SetEvents(events.get());
        keyboard->SetLatency(std::chrono::milliseconds(1));
    }

    TempFolder folder{"fw-bench-vq47"};
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    std::unique_ptr<device::TClassDeviceVQ47_1> model;
    std::unique_ptr<fake::ModelTableEvents> events;
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard =
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
};

} // namespace fwtest
