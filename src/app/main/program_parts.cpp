#include "app/main/program_parts.h"

#include "app/instance_messages.h"
#include "app/main/qt_desktop.h"
#include "core/folders.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "emulator/synthetic_firmware.h"
#include "platform/linux/hidraw_controller.h"
#include "platform/linux/program_start_watch.h"
#include "platform/linux/udev_hidraw_system.h"
#include "platform/linux/xkb_key_repeat.h"
#include "platform/qt/local_socket_instance.h"
#include "platform/qt/qt_event_loop.h"

#include <utility>

namespace app {

std::function<std::unique_ptr<platform::HidController>(platform::EventLoop&)> MakeHidBackend(bool simulate)
{
    if (simulate) {
        return [](platform::EventLoop& loop) -> std::unique_ptr<platform::HidController> {
            auto emulated = std::make_unique<emulator::EmulatedHidController>(loop);
            for (const device::ModelEntry& entry : device::kModelTable) {
                emulated->Plug(std::make_shared<emulator::SoftwareKeyboard>(entry.kind));
            }
            return emulated;
        };
    }
    return [](platform::EventLoop& loop) -> std::unique_ptr<platform::HidController> {
        auto real = std::make_unique<platform::HidrawController>(std::make_unique<platform::UdevHidrawSystem>(), loop);
        real->StartMonitoring();
        return real;
    };
}

std::vector<ModelRegistry::Factory> SupportedModels()
{
    std::vector<ModelRegistry::Factory> factories;
    for (const device::ModelEntry& entry : device::kModelTable) {
        const device::ModelFactory factory = device::FactoryFor(entry.kind);
        factories.emplace_back(
            [factory](device::DeviceServices& services) { return factory != nullptr ? factory(services) : nullptr; });
    }
    return factories;
}

BuiltInFirmwareSource MakeBuiltInFirmwareSource(bool simulate, std::filesystem::path programFolder)
{
    if (simulate) {
        return [](const device::FirmwareModel& model, std::uint32_t minVersion, std::uint32_t maxVersion) {
            return device::CheckBuiltInFirmware(emulator::MakeBuiltInFirmware(model), model, minVersion, maxVersion);
        };
    }
    return [folder = std::move(programFolder)](const device::FirmwareModel& model, std::uint32_t minVersion,
                                               std::uint32_t maxVersion) {
        return device::LoadBuiltInFirmware(device::FindFirmwareFolder(folder), model, minVersion, maxVersion);
    };
}

StartOptions MakeProgramOptions(std::vector<std::string> arguments)
{
    const bool simulate = ParseCommandLine(arguments).simulate;
    StartOptions options;
    options.arguments = std::move(arguments);
    options.programFolder = core::ProgramFolder();
    options.eventLoop = std::make_unique<platform::QtEventLoop>();
    options.instance = std::make_unique<platform::LocalSocketInstance>(platform::InstanceFolder(), kSemaphoreName);
    options.hidController = MakeHidBackend(simulate);
    options.modelFactories = SupportedModels();
    options.keyRepeat = platform::CreateKeyRepeatService();
    options.desktop = std::make_unique<QtDesktop>(*options.eventLoop);
    options.builtInFirmware = MakeBuiltInFirmwareSource(simulate, options.programFolder);
    options.programStarts = [](platform::EventLoop& loop) { return platform::CreateProgramStartWatch(loop); };
    return options;
}

} // namespace app
