#pragma once

#include "app/model_registry.h"
#include "skin/skin.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace app {

// The main window's header: the current model's name and picture, the version texts, the device switch,
// the "not supported" notice and the update elements.
class HeaderController
{
public:
    struct Parts
    {
        const ModelRegistry& models;
        std::function<std::string(int row)> text;
        std::filesystem::path skinsFolder;
        // Whether the program runs its virtual devices, and whether a firmware update runs now.
        std::function<bool()> demo;
        std::function<bool()> updateRunning;
    };

    explicit HeaderController(Parts parts);

    // Null: no skin.
    void Bind(skin::TSkin* skin);
    void Refresh();
    void ApplyTexts();
    // The number of available updates, shown on "Update Tool".
    void SetUpdateCount(int count);
    int UpdateCount() const { return updateCount_; }
    // The keyboards with an update, one a line, for the hint of "Update Tool".
    void SetUpdateList(std::string list) { updateList_ = std::move(list); }
    void RefreshUpdateElements();

private:
    Parts parts_;
    skin::TSkin* skin_ = nullptr;
    int updateCount_ = 0;
    std::string updateList_;
};

} // namespace app
