#pragma once

#include "app/model_registry.h"

#include <filesystem>

namespace app {

// Deletes every settings file of the program: the language setting, the light-sync record, the custom
// colours, the macro store and each model's settings and profile files, then the configuration folder
// itself when that leaves it empty. Failures are ignored.
void DeleteAllSettings(const std::filesystem::path& configFolder, const ModelRegistry& models);

} // namespace app
