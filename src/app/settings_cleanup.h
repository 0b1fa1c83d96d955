#pragma once

#include "app/model_registry.h"

#include <filesystem>

namespace app {

// What the toolkit keeps of its file dialogs (recent folders, sizes); the program points it into its own
// settings folder, so that nothing is written outside it.
inline constexpr const char* kToolkitSettingsFile = "QtProject.conf";

// Deletes every settings file of the program: the language setting, the light-sync record, the custom
// colours, the macro store, the toolkit's file-dialog settings and each model's settings and profile files, then the
// configuration folder itself when that leaves it empty. Failures are ignored.
void DeleteAllSettings(const std::filesystem::path& configFolder, const ModelRegistry& models);

} // namespace app
