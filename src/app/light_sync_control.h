#pragma once

#include "app/model_registry.h"
#include "core/light_sync.h"

#include <filesystem>
#include <functional>

namespace app {

// The main window's light-sync setting: the saved copy (what the file holds) and the working copy that
// the light-sync dialog edits, and the hand-over of a setting to the model objects.
class LightSyncControl
{
public:
    // Opens the dialog on the working copy; 1 when the user confirmed it.
    using Dialog = std::function<int(core::LightSyncRecord& working)>;

    explicit LightSyncControl(std::filesystem::path file);

    // Reads the file, replacing a missing or damaged one by the defaults; working copy = saved copy.
    void Read();
    // Writes the saved copy; a failure is not reported (the setting still holds in memory until exit).
    void Write();

    const core::LightSyncRecord& Saved() const { return saved_; }
    core::LightSyncRecord& Working() { return working_; }

    // The dialog on a fresh working copy; when confirmed the setting is saved, written and handed to every
    // model. True when confirmed.
    bool Edit(const Dialog& dialog, const ModelRegistry& models);

    // Hands a setting (or none: the devices leave light sync) to every present model that takes part.
    // A model is addressed when kind is -1 and its category is not 0, or when bit kind of its category is
    // set; it gets the record only when the record is none or its category shares a bit with the record's
    // device mask, otherwise none.
    static void Broadcast(const ModelRegistry& models, const core::LightSyncRecord* record, bool final, bool preview,
                          int kind);

private:
    std::filesystem::path file_;
    core::LightSyncRecord saved_;
    core::LightSyncRecord working_;
};

} // namespace app
