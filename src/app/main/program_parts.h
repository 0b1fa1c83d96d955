#pragma once

#include "app/main_window.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The composition root of the shipped program: everything the main window takes as an interface, built
// from the implementations that only the program links.

// With "Simulate", the firmware version each software keyboard starts with, as "Q2=0002,Fenwarde=0005" (model
// short names, hexadecimal versions); a model not named leaves the factory's version.
inline constexpr const char* kSimulateFirmwareVariable = "FENWARDE_SIMULATE_FIRMWARE";
std::optional<std::uint16_t> SimulatedFirmwareVersion(std::string_view setting, std::string_view model);

// With "Simulate", a named pipe whose lines press keys of the software keyboards ("Q2 KEY_F1"), for tests.
inline constexpr const char* kSimulateKeysVariable = "FENWARDE_SIMULATE_KEYS";

// The HID backend: real keyboards through hidraw and udev, or with "Simulate" one software keyboard for each
// row of the model table, at the versions kSimulateFirmwareVariable names, pressed through kSimulateKeysVariable,
// each keeping its memory in the settings folder.
HidBackend MakeHidBackend(bool simulate);
// One factory per row of the model table, in its order.
std::vector<ModelRegistry::Factory> SupportedModels();
// The software keyboards get made-up images, made in memory, so that no such image ever lies where a real
// keyboard's program would look for one; real keyboards only the checked file beside the program.
BuiltInFirmwareSource MakeBuiltInFirmwareSource(bool simulate, std::filesystem::path programFolder);
// Every part for the command-line words.
StartOptions MakeProgramOptions(std::vector<std::string> arguments);

} // namespace app
