#pragma once

#include "app/dialog_host.h"
#include "app/model_registry.h"
#include "app/profile_selector.h"
#include "macro/macro_store.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace app {

// The file name the export dialog suggests for a profile name, which may come from an imported file: one plain
// name (separators and control characters become "_"; "." and ".." suggest nothing).
std::string SuggestedFileName(std::string_view profileName);

// Export and import of one profile of the current model through a file dialog. The program's own profile
// files are refused; every refusal, failure and the profile an import replaced is told in the message box.
class ProfileFiles
{
public:
    struct Parts
    {
        const ModelRegistry& models;
        DialogHost& dialogs;
        macro::MacroStore& macros;
        ProfileSelector& selector;
        std::function<std::string(int row)> text;
        std::filesystem::path configFolder;
    };

    explicit ProfileFiles(Parts parts);

    void Export(int profile);
    // Whether the profile was replaced.
    bool Import(int profile);

private:
    std::optional<std::filesystem::path> Choose(bool save, const device::TClassDevice& model,
                                                const std::string& fileName);
    bool IsForeign(const std::filesystem::path& path) const;
    void Tell(int titleRow, int row, const std::string& detail = {});
    // The macros of an imported profile join the library under their own names.
    void AdoptMacros(device::TClassDevice& model, int profile);

    Parts parts_;
};

} // namespace app
