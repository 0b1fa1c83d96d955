// The update procedure on the VQ47 model object itself: its timers and attach path run during the waits,
// and after the restart it reads the keyboard again.

#include "tests/support/fake_device_services.h"
#include "tests/support/synthetic_firmware.h"
#include "tests/support/temp_folder.h"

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

class NoPresenter final : public device::FirmwareUpdatePresenter
{
public:
    void SetProgressRange(int) override {}
    void SetProgressPosition(int) override {}
    void SetProgressToMaximum() override {}
    void ShowState(int textRow) override { lastState = textRow; }

    int lastState = 0;
};

// Answers the services' update questions from the flags, as the main window does.
class PublishedMarks final : public device::FirmwareUpdateMarks
{
public:
    explicit PublishedMarks(fake::FakeDeviceServices& services) : services_(services) {}

    void Begin(const device::TClassDevice& target) override
    {
        flags_.Begin(target);
        Publish();
    }
    void ReleaseInterface() override
    {
        flags_.ReleaseInterface();
        Publish();
        releasedAtLogSize = releaseLogSize ? releaseLogSize() : 0;
    }
    void End() override
    {
        flags_.End();
        Publish();
    }

    std::function<std::size_t()> releaseLogSize;
    std::size_t releasedAtLogSize = 0;

private:
    void Publish() { services_.SetFirmwareUpdate(flags_.IsRunning(), flags_.Target(), flags_.OwnsInterface()); }

    fake::FakeDeviceServices& services_;
    device::FirmwareUpdateFlags flags_;
};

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
    ASSERT_NE(controller.Plug(keyboard), 0u);
    services.Drain();
    ASSERT_TRUE(model.IsOpen());
    ASSERT_TRUE(model.DataLoaded());
    const platform::HidIdentity before = model.HidDevice()->Identity();

    const std::vector<std::uint8_t> data = fwtest::MakeSyntheticFirmware(
        {.projectName = device::kVq47Firmware.projectName, .version = 0x0012, .imageSum = 0x1234});
    auto image = device::LoadFirmwareFromMemory(data);
    ASSERT_TRUE(image.has_value());
    const auto firmware = device::ValidateFirmware(
        std::move(*image), fwtest::FirmwareFileNameFor(device::kVq47Firmware, 0x0012, 0x1234), device::kVq47Firmware);
    ASSERT_TRUE(firmware.has_value());

    PublishedMarks marks(services);
    NoPresenter presenter;
    keyboard->ClearLog();
    marks.releaseLogSize = [&] { return keyboard->Log().size(); };
    device::FirmwareUpdater updater(model, marks, presenter);
    const device::FirmwareUpdateResult result = updater.Run(*firmware);

    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(presenter.lastState, static_cast<int>(device::FirmwareUpdateText::Succeeded));
    // Until the restart command only boot-loader reports reached the keyboard.
    ASSERT_GT(marks.releasedAtLogSize, 0u);
    for (std::size_t i = 0; i < marks.releasedAtLogSize; ++i) {
        const std::uint8_t id = keyboard->Log()[i].bytes[0];
        EXPECT_TRUE(id == proto::Id(proto::Feature::Firmware) || id == proto::Id(proto::Feature::BootEntry))
            << "report " << int{id} << " during the update";
    }
    ASSERT_TRUE(model.IsOpen());
    EXPECT_NE(model.HidDevice()->Identity(), before);
    EXPECT_EQ(model.FirmwareVersion(), 0x0012);
    EXPECT_TRUE(model.FirmwareSupported());
    EXPECT_TRUE(model.DataLoaded());
    EXPECT_FALSE(services.IsFirmwareUpdateRunning());
}

} // namespace
