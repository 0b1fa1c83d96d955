// The update procedure on the VQ47 model object itself: its timers and attach path run during the waits,
// and after the restart it reads the keyboard again.

#include "tests/support/fake_device_services.h"
#include "tests/support/synthetic_firmware.h"
#include "tests/support/temp_folder.h"
#include "tests/support/update_recorders.h"

#include "device/firmware_image.h"
#include "device/firmware_update.h"
#include "device/protocol.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

namespace proto = device::protocol;
using emulator::LoggedReport;

// The real VQ47 model class drives the update here, so its own attach path must pick up the
// keyboard after the restart.
TEST(FirmwareUpdateOfTheModel, KeyboardReadAgainAfterTheRestart)
{
    fwtest::TempFolder config("fw-update-model");
    fake::FakeDeviceServices services;
    services.configFolder = config.Path();
    emulator::EmulatedHidController controller(services.Loop());
    auto keyboard = std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
    device::TClassDeviceVQ47_1 model(services);
    fake::ModelTableEvents events({&model});
    services.SetHid(&controller);
    services.SetModels({&model});
    controller.SetEvents(&events);
    // Plug returns zero when it fails; Drain then runs the queued attach, so the model opens and
    // loads its data.
    ASSERT_NE(controller.Plug(keyboard), 0u);
    services.Drain();
    ASSERT_TRUE(model.IsOpen());
    ASSERT_TRUE(model.DataLoaded());
    // Kept to show later that the keyboard came back as a new device.
    const platform::HidIdentity before = model.HidDevice()->Identity();

    const std::vector<std::uint8_t> data = fwtest::MakeSyntheticFirmware(
        {.projectName = device::kVq47Firmware.projectName, .version = 0x0012, .imageSum = 0x1234});
    auto image = device::LoadFirmwareFromMemory(data);
    ASSERT_TRUE(image.has_value());
    // The name is built from the same version and sum as the image, so validation passes.
    const auto firmware = device::ValidateFirmware(
        std::move(*image), fwtest::FirmwareFileNameFor(device::kVq47Firmware, 0x0012, 0x1234), device::kVq47Firmware);
    ASSERT_TRUE(firmware.has_value());

    fwtest::ServiceMarks marks(services);
    fwtest::RecordingPresenter presenter;
    // Clearing the log makes its first entries belong to the update.
    keyboard->ClearLog();
    std::size_t releasedAtLogSize = 0;
    // Records how many reports had reached the keyboard when the marks released the interface.
    marks.onRelease = [&] { releasedAtLogSize = keyboard->Log().size(); };
    device::FirmwareUpdater updater(model, marks, presenter);
    const device::FirmwareUpdateResult result = updater.Run(*firmware);

    EXPECT_TRUE(result.succeeded);
    ASSERT_FALSE(presenter.states.empty());
    EXPECT_EQ(presenter.states.back(), static_cast<int>(device::FirmwareUpdateText::Succeeded));
    // Until the restart command only boot-loader reports reached the keyboard.
    ASSERT_GT(releasedAtLogSize, 0u);
    for (std::size_t i = 0; i < releasedAtLogSize; ++i) {
        const std::uint8_t id = keyboard->Log()[i].bytes[0];
        EXPECT_TRUE(id == proto::Id(proto::Feature::Firmware) || id == proto::Id(proto::Feature::BootEntry))
            << "report " << int{id} << " during the update";
    }
    ASSERT_TRUE(model.IsOpen());
    // A new identity and version 0x0012 show that the model attached to the restarted keyboard and
    // read it again.
    EXPECT_NE(model.HidDevice()->Identity(), before);
    EXPECT_EQ(model.FirmwareVersion(), 0x0012);
    EXPECT_TRUE(model.FirmwareSupported());
    EXPECT_TRUE(model.DataLoaded());
    // The end mark published that no update is running.
    EXPECT_FALSE(services.IsFirmwareUpdateRunning());
}

} // namespace
