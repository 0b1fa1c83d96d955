#pragma once

#include "app/main_window.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// The composition root of the shipped program: everything the main window takes as an interface, built
// from the implementations that only the program links.

// The HID backend: real keyboards through hidraw and udev, or with "Simulate" one software keyboard for each
// row of the model table.
std::function<std::unique_ptr<platform::HidController>(platform::EventLoop&)> MakeHidBackend(bool simulate);
// One factory per row of the model table, in its order.
std::vector<ModelRegistry::Factory> SupportedModels();
// The software keyboards get made-up images, made in memory, so that no such image ever lies where a real
// keyboard's program would look for one; real keyboards only the checked file beside the program.
BuiltInFirmwareSource MakeBuiltInFirmwareSource(bool simulate, std::filesystem::path programFolder);
// Every part for the command-line words.
StartOptions MakeProgramOptions(std::vector<std::string> arguments);

} // namespace app
