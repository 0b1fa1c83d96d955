#pragma once

#include "core/light_sync.h"
#include "dialogs/colour_picker.h"
#include "dialogs/edit_form.h"
#include "skin/skinned_menu.h"

#include <QMenu>
#include <QRect>

#include <cstdint>
#include <functional>

namespace dialogs {

// The light-sync editor: effect, colour cycling or one colour, speed, brightness, the colour with its user
// colours, and which kinds of device take part. Every change is handed to the devices at once as a preview;
// "Cancel" gives them back the setting from before.
class LightSyncEditor final : public TFormEdit
{
public:
    struct Actions
    {
        // The main window's light-sync hand-over: a record (or none), final, preview, the device kind toggled
        // (-1: none).
        std::function<void(const core::LightSyncRecord* record, bool final, bool preview, int kind)> broadcast;
        // The kinds of the devices attached now, one bit each.
        std::function<std::uint32_t()> presentDeviceMask;
    };

    LightSyncEditor(EditServices services, Actions actions, QWidget* parent = nullptr);

    // Runs the editor over the middle of area on the record: kResultOk when saved (the record then holds the
    // edited setting), else kResultCancel and the record is unchanged.
    int Execute(core::LightSyncRecord& record, const QRect& area);

    // While open.
    const core::LightSyncRecord& Working() const { return working_; }
    ColourPicker& Picker() { return picker_; }
    skin::TSkinMenu& EffectMenu() { return *effectMenu_; }
    // What choosing an item of the effect menu does.
    void ChooseEffect(int effect);

private:
    void OnElement(skin::TSkinButton& element);
    void Refresh();
    void Changed(int kind);

    Actions actions_;
    core::LightSyncRecord working_;
    ColourPicker picker_;
    skin::TSkinMenu* effectMenu_;
};

} // namespace dialogs
