#pragma once

#include "tests/support/fake_device_services.h"
#include "tests/support/recording_model_view.h"
#include "tests/support/temp_folder.h"

#include "device/model/keyboard_model.h"
#include "device/model/model_factories.h"
#include "device/model/model_profile.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace fwtest {

// Where a model's blocks lie in its settings memory and in its profile record, written out from the published
// offsets rather than taken from the program.
struct BlockAt
{
    std::uint16_t address;
    std::size_t size; // with the checksum(s)
    std::size_t recordOffset;
};
struct MemoryLayout
{
    std::array<BlockAt, 5> blocks; // state, palettes, custom keys, colour maps, key actions
    std::size_t memorySize;
};
inline constexpr MemoryLayout kVq47Memory{{{{0x0000, 27, 249020},
                                            {0x0100, 74, 277241},
                                            {0x0200, 210, 277315},
                                            {0x0300, 5 * 314, 275671},
                                            {0x0A00, 104 * 256, 249047}}},
                                          0x0A00 + 104 * 256};
inline constexpr MemoryLayout kVq31Memory{{{{0x0000, 27, 210876},
                                            {0x0100, 74, 234229},
                                            {0x0200, 178, 234303},
                                            {0x0300, 3 * 266, 233431},
                                            {0x0700, 88 * 256, 210903}}},
                                          0x0700 + 88 * 256};

inline const MemoryLayout& MemoryLayoutOf(device::ModelKind kind)
{
    return kind == device::ModelKind::Vq31 ? kVq31Memory : kVq47Memory;
}

// The keyboard memory that holds a profile's blocks.
inline std::vector<std::uint8_t> MemoryOf(const device::ModelProfile& profile)
{
    const MemoryLayout& layout = MemoryLayoutOf(profile.Model().entry->kind);
    std::vector<std::uint8_t> memory(layout.memorySize, 0);
    for (const BlockAt& block : layout.blocks) {
        std::copy_n(profile.Bytes().begin() + static_cast<std::ptrdiff_t>(block.recordOffset), block.size,
                    memory.begin() + block.address);
    }
    return memory;
}

// One model object of a kind with its own configuration folder, an emulated controller and one software keyboard
// of the same kind, wired as the main window wires them.
class ModelBench
{
public:
    explicit ModelBench(device::ModelKind ofKind)
        : kind(ofKind), keyboard(std::make_shared<emulator::SoftwareKeyboard>(ofKind)), controller(services.Loop())
    {
        services.configFolder = folder.Path();
        services.SetHid(&controller);
    }

    const device::ModelDescription& Description() const { return device::DescriptionOf(kind); }
    device::TKeyboardModel& Model() { return *model; }

    // Makes the model object (reading the configuration folder as it stands).
    void Create()
    {
        model.reset();
        model.reset(static_cast<device::TKeyboardModel*>(device::FactoryFor(kind)(services).release()));
        model->SetView(&view);
        services.SetModels({model.get()});
        events = std::make_unique<fake::ModelTableEvents>(std::vector<device::TClassDevice*>{model.get()});
        controller.SetEvents(events.get());
    }
    void Attach()
    {
        if (!model) {
            Create();
        }
        controller.Plug(keyboard);
        services.Drain();
        ASSERT_TRUE(model->IsOpen());
    }
    // A keyboard whose memory holds the factory profile's blocks: nothing to adopt, nothing to write.
    void AttachInStep()
    {
        ASSERT_TRUE(keyboard->SetMemory(MemoryOf(device::ModelProfile::Factory(Description(), 0))));
        Attach();
        keyboard->ClearLog();
    }
    // Lets timers and queued reports run for a while (on the manual clock: no real time passes).
    void RunFor(std::chrono::milliseconds time) { services.RunFor(time); }

    device::ModelKind kind;
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard;
    TempFolder folder{"fw-model"};
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller;
    fake::RecordingModelView view;
    std::unique_ptr<device::TKeyboardModel> model;
    std::unique_ptr<fake::ModelTableEvents> events;
};

// What both models share is tested once for each.
class EachModel : public testing::TestWithParam<device::ModelKind>
{
protected:
    ModelBench bench{GetParam()};
};

inline constexpr device::ModelKind kBothModels[] = {device::ModelKind::Vq47, device::ModelKind::Vq31};

inline std::string ModelName(const testing::TestParamInfo<device::ModelKind>& info)
{
    return info.param == device::ModelKind::Vq31 ? "Vq31" : "Vq47";
}

} // namespace fwtest
