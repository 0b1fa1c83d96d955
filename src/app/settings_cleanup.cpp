#include "app/settings_cleanup.h"

#include "core/file_io.h"
#include "core/language.h"
#include "core/light_sync.h"

#include <array>
#include <system_error>

namespace app {

void DeleteAllSettings(const std::filesystem::path& configFolder, const ModelRegistry& models)
{
    const std::array<std::filesystem::path, 5> files = {
        std::filesystem::path(core::kConfigMainFile),
        core::kLightSyncFileName,
        "customDefineColor.txt",
        "macro.lum",
        kToolkitSettingsFile,
    };
    // Only files directly inside the configuration folder go; without one (empty or relative) nothing does.
    for (const auto& file : files) {
        core::RemoveFileInFolder(configFolder, file);
    }
    models.ForEach([](int, device::TClassDevice& model) { model.DeleteSettingsFiles(); });
    // remove() takes a folder only when it is empty, which is what is wanted here.
    std::error_code error;
    if (configFolder.is_absolute()) {
        std::filesystem::remove(configFolder, error);
    }
}

} // namespace app
