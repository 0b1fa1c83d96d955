#pragma once

// Both keyboard models on software keyboards with their built-in images beside the program, and the update
// window's controller over them, on manual time: what the update window's tests share.

#include "tests/support/fake_device_services.h"
#include "tests/support/synthetic_firmware.h"
#include "tests/support/temp_folder.h"
#include "tests/support/update_recorders.h"

#include "core/file_io.h"
#include "device/firmware_update.h"
#include "device/vq31/class_device_vq31.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "update/update_controller.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fwtest {

// The update window's view, recorded.
class RecordingUpdateView final : public RecordingPresentation<update::UpdateView>
{
public:
    void ShowFirmwareName(const std::string& text) override { names.push_back(text); }
    void SetFirmwareNameEnabled(bool enabled) override { nameEnabled = enabled; }

    std::vector<std::string> names;
    bool nameEnabled = true;
};

// The main window's side: the marks published to the device services, the file dialog's answer, the count.
class FakeUpdateHost final : public update::UpdateHost
{
public:
    explicit FakeUpdateHost(fake::FakeDeviceServices& services) : marks_(services) {}

    std::optional<std::filesystem::path> ChooseFirmwareFile(const std::string& filter,
                                                            const std::string& defaultExtension) override
    {
        filters.push_back(filter + " " + defaultExtension);
        return chosen;
    }
    device::FirmwareUpdateMarks& Marks() override { return marks_; }
    void SetUpdateCount(int count) override { counts.push_back(count); }
    void UpdateEnded(device::TClassDevice& model) override { ended.push_back(&model); }

    std::optional<std::filesystem::path> chosen;
    std::vector<std::string> filters;
    std::vector<int> counts;
    std::vector<device::TClassDevice*> ended;

private:
    ServiceMarks marks_;
};

// The model table of the program (VQ31, VQ47) with a software keyboard for each, plugged in at the versions
// given, and the built-in images of both models installed.
struct UpdateBench
{
    UpdateBench(std::uint16_t vq31Version, std::uint16_t vq47Version,
                fake::FakeDeviceServices::Time time = fake::FakeDeviceServices::Time::Manual)
        : services(time)
    {
        services.configFolder = config.Path();
        services.firmwareFolder = firmware.Path();
        for (const device::FirmwareModel* model : {&device::kVq31Firmware, &device::kVq47Firmware}) {
            const std::vector<std::uint8_t> data = MakeBuiltInFirmware(*model);
            static_cast<void>(core::WriteFileAtomic(device::BuiltInFirmwarePath(firmware.Path(), *model), data));
        }
        vq31 = std::make_unique<device::TClassDeviceVQ31_1>(services);
        vq47 = std::make_unique<device::TClassDeviceVQ47_1>(services);
        events = std::make_unique<fake::ModelTableEvents>(std::vector<device::TClassDevice*>{vq31.get(), vq47.get()});
        services.SetHid(&controller);
        services.SetModels({vq31.get(), vq47.get()});
        controller.SetEvents(events.get());
        keyboard31->SetVersionNumber(vq31Version);
        keyboard47->SetVersionNumber(vq47Version);
        plugged = controller.Plug(keyboard31) != 0 && controller.Plug(keyboard47) != 0;
        services.Drain();
    }

    TempFolder config{"update-bench-config"};
    TempFolder firmware{"update-bench-firmware"};
    fake::FakeDeviceServices services;
    emulator::EmulatedHidController controller{services.Loop()};
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard31 =
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq31);
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard47 =
        std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
    std::unique_ptr<device::TClassDeviceVQ31_1> vq31;
    std::unique_ptr<device::TClassDeviceVQ47_1> vq47;
    std::unique_ptr<fake::ModelTableEvents> events;
    FakeUpdateHost host{services};
    RecordingUpdateView view;
    update::UpdateController update{services, host};
    bool plugged = false;
};

} // namespace fwtest
