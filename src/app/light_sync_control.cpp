/*
 * Keeps the light-sync setting as a saved copy and a working copy; Edit runs the dialog on the
 * working copy, stores and writes a confirmed one and broadcasts it to the models.
 */
#include "app/light_sync_control.h"

#include <utility>

namespace app {

LightSyncControl::LightSyncControl(std::filesystem::path file) : file_(std::move(file)) {}

void LightSyncControl::Read()
{
    saved_ = core::LoadLightSyncFile(file_);
    working_ = saved_;
}

void LightSyncControl::Write()
{
    [[maybe_unused]] const bool written = core::WriteLightSyncFile(file_, saved_);
}

bool LightSyncControl::Edit(const Dialog& dialog, const ModelRegistry& models)
{
    // Resetting first discards what an earlier, cancelled dialog left in the working copy.
    working_ = saved_;
    // No dialog callback counts as not confirmed.
    if (!dialog || dialog(working_) != 1) {
        return false;
    }
    saved_ = working_;
    Write();
    Broadcast(models, &working_, true, false, -1);
    return true;
}

void LightSyncControl::Broadcast(const ModelRegistry& models, const core::LightSyncRecord* record, bool final,
                                 bool preview, int kind)
{
    models.ForEach([&](int, device::TClassDevice& model) {
        if (!model.IsReady(false) || !model.SupportsLightSync()) {
            return;
        }
        const std::uint32_t category = model.DeviceCategory();
        // Kinds outside -1 and 0..31 address no model. Example: kind 3 and category 0b1000 address
        // the model; with a record mask of 0b0001 the two share no bit, so the model gets an empty
        // setting, not final and not a preview.
        const bool addressed = kind == -1 ? category != 0 : kind >= 0 && kind < 32 && (category >> kind & 1) != 0;
        if (!addressed) {
            return;
        }
        if (record == nullptr || (category & record->DeviceMask()) != 0) {
            model.ReceiveLightSync(record != nullptr ? core::Bytes(record->Bytes()) : core::Bytes(), final, preview);
        } else {
            model.ReceiveLightSync(core::Bytes(), false, false);
        }
    });
}

} // namespace app
