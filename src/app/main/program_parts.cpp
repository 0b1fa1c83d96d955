/*
 * Builds the start options of the shipped program. MakeProgramOptions reads the simulate flag from
 * the command line and picks either the real hidraw keyboards and firmware files or software
 * keyboards and firmware made in memory. Each service is created here, and some are handed over as
 * factories that the main window calls later with its event loop or handlers.
 */
#include "app/main/program_parts.h"

#include "app/instance_messages.h"
#include "app/main/qt_desktop.h"
#include "core/folders.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"
#include "emulator/emulated_hid.h"
#include "emulator/kept_keyboard.h"
#include "emulator/key_press_line.h"
#include "emulator/software_keyboard.h"
#include "emulator/synthetic_firmware.h"
#include "platform/linux/hidraw_controller.h"
#include "platform/linux/pipe_lines.h"
#include "platform/linux/program_start_watch.h"
#include "platform/linux/udev_hidraw_system.h"
#include "platform/linux/xkb_key_repeat.h"
#include "platform/linux/xtest_typist.h"
#include "platform/qt/desktop_launcher.h"
#include "platform/qt/local_socket_instance.h"
#include "platform/qt/logind_sleep_watch.h"
#include "platform/qt/qt_event_loop.h"

#include <QDBusConnection>
#include <QtGlobal>

#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace app {

// Scans comma-separated name=hex items for the first one whose name equals model and whose digits
// parse in full.
std::optional<std::uint16_t> SimulatedFirmwareVersion(std::string_view setting, std::string_view model)
{
    while (!setting.empty()) {
        const std::size_t comma = setting.find(',');
        const std::string_view item = setting.substr(0, comma);
        // A trailing comma leaves an empty rest, which ends the loop.
        setting = comma == std::string_view::npos ? std::string_view() : setting.substr(comma + 1);
        const std::size_t equals = item.find('=');
        // Items without '=' or with another model's name are skipped.
        if (equals == std::string_view::npos || item.substr(0, equals) != model) {
            continue;
        }
        const std::string_view digits = item.substr(equals + 1);
        std::uint16_t version = 0;
        // Example: for "Q2=0002,Fenwarde=0005" and model "Fenwarde", the first item's name does
        // not match, and "0005" parsed as hexadecimal gives 5.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version, 16);
        // Digits that are not hexadecimal, have trailing characters or overflow 16 bits are
        // skipped, and the scan goes on, so a later item for the same model can still match.
        if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
            return version;
        }
    }
    return std::nullopt;
}

HidBackend MakeHidBackend(bool simulate)
{
    if (simulate) {
        return [](platform::EventLoop& loop,
                  const std::filesystem::path& configFolder) -> std::unique_ptr<platform::HidController> {
            // The backend is built only when the main window calls the factory, with its loop and
            // settings folder.
            auto emulated = std::make_unique<emulator::EmulatedHidController>(loop);
            const std::string versions = qEnvironmentVariable(kSimulateFirmwareVariable).toStdString();
            std::vector<std::shared_ptr<emulator::SoftwareKeyboard>> keyboards;
            for (const device::ModelEntry& entry : device::kModelTable) {
                auto keyboard = std::make_shared<emulator::SoftwareKeyboard>(entry.kind);
                // The keyboards keep their memory from the last run, as real ones do; without a settings folder
                // they start as they left the factory.
                if (!configFolder.empty()) {
                    emulated->KeepState(std::make_unique<emulator::KeptKeyboard>(
                        keyboard, emulator::KeptStatePath(configFolder, *keyboard)));
                }
                // A version asked for in the environment wins over the one kept.
                if (const std::optional<std::uint16_t> version = SimulatedFirmwareVersion(versions, entry.name)) {
                    keyboard->SetVersionNumber(*version);
                }
                // The keyboard is kept as a shared pointer, so the pipe callback below can press
                // the same keyboards that were plugged in.
                emulated->Plug(keyboard);
                keyboards.push_back(std::move(keyboard));
            }
            const QString keys = qEnvironmentVariable(kSimulateKeysVariable);
            if (!keys.isEmpty()) {
                // The keyboard list is moved into the pipe's callback only when the variable is
                // set.
                emulated->KeepFeed(platform::WatchPipeLines(
                    keys.toStdString(), loop, [keyboards = std::move(keyboards)](std::string_view line) {
                        // The result of a line that names no keyboard or key is discarded.
                        static_cast<void>(emulator::PressKeyOfLine(line, keyboards));
                    }));
            }
            return emulated;
        };
    }
    return [](platform::EventLoop& loop, const std::filesystem::path&) -> std::unique_ptr<platform::HidController> {
        // Monitoring starts before the controller is returned.
        auto real = std::make_unique<platform::HidrawController>(std::make_unique<platform::UdevHidrawSystem>(), loop);
        real->StartMonitoring();
        return real;
    };
}

std::vector<ModelRegistry::Factory> SupportedModels()
{
    std::vector<ModelRegistry::Factory> factories;
    // One factory for each table row, so the index of a factory matches the row of its model.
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
        // The firmware folder is looked up again on each request, not once at start.
        return device::LoadBuiltInFirmware(device::FindFirmwareFolder(folder), model, minVersion, maxVersion);
    };
}

StartOptions MakeProgramOptions(std::vector<std::string> arguments)
{
    // The flag is read before the arguments are moved into the options.
    const bool simulate = ParseCommandLine(arguments).simulate;
    StartOptions options;
    options.arguments = std::move(arguments);
    options.programFolder = core::ProgramFolder();
    // The event loop is made first: the desktop and the typist below keep references to it.
    options.eventLoop = std::make_unique<platform::QtEventLoop>();
    options.instance = std::make_unique<platform::LocalSocketInstance>(platform::InstanceFolder(), kSemaphoreName);
    options.hidController = MakeHidBackend(simulate);
    options.modelFactories = SupportedModels();
    options.keyRepeat = platform::CreateKeyRepeatService();
    // Stored as a factory; the main window creates the watch with its own resume handler.
    options.sleepWatch = [](platform::ResumeHandler resumed) {
        return std::make_unique<platform::LogindSleepWatch>(QDBusConnection::systemBus(), std::move(resumed));
    };
    options.desktop = std::make_unique<QtDesktop>(*options.eventLoop);
    options.launcher = std::make_unique<platform::DesktopLauncher>();
    options.typist = std::make_unique<platform::XTestTypist>(*options.eventLoop);
    // Uses programFolder, which has to be set before this line.
    options.builtInFirmware = MakeBuiltInFirmwareSource(simulate, options.programFolder);
    options.programStarts = [](platform::EventLoop& loop) { return platform::CreateProgramStartWatch(loop); };
    return options;
}

} // namespace app
