#pragma once

#include "core/bitmap24.h"
#include "device/key_tables.h"
#include "device/model/model_context.h"

#include <bitset>
#include <optional>

namespace device {

class ProfileFront;
class SettingsLink;

// The backlight page's settings of the current profile: key and side effects, brightness and speed, the colour
// buttons and panels, user mode and its colour maps, and the keys selected on the keyboard picture for painting.
// Each change goes to the keyboard live.
class LightingSettings
{
public:
    LightingSettings(ModelContext& context, ProfileFront& profiles, SettingsLink& link);

    void ChooseKeyEffect(int code);
    void ChooseUserMap(int map);
    void ChooseSideEffect(int code);
    void SetUserMode(bool on);
    void SetBrightness(int position);
    void SetEffectSpeed(int position);
    void SetSideBrightness(int position);
    void SetSideSpeed(int position);
    // A basic colour button; ctrlHeld paints black in user mode.
    void ChooseBasicColour(int index, bool ctrlHeld);
    void ChooseSideColour(int index);
    // The key colour panel (and the red, green, blue fields), and the side colour panel.
    void SetPanelColour(core::Colour colour);
    void SetSidePanelColour(core::Colour colour);
    // A key clicked on the picture in user mode.
    void ClickKey(int keyId, bool ctrlHeld);
    // Colour of a key in a colour map of the current profile; none for keys without a cell.
    std::optional<core::Colour> KeyColour(int map, int keyId) const;
    bool SetKeyColour(int map, int keyId, core::Colour colour);
    // Paints every selected key in the shown map; whether any key was selected.
    bool PaintSelectedKeys(core::Colour colour);
    // Paints one key of a map as a click does, with the live flags its key asks for; the caller sends the map.
    void PaintKey(int keyId, int map, core::Colour colour);

    // Selected keys of the picture, by key id.
    const std::bitset<kKeyIdCount>& KeySelection() const { return selection_; }
    void SetKeySelected(int keyId, bool selected);
    void ClearKeySelection();
    // Clears the selection without telling the view.
    void ForgetKeySelection() { selection_.reset(); }

private:
    bool HasSideLights() const;
    void RefreshBacklight();

    ModelContext& context_;
    ProfileFront& profiles_;
    SettingsLink& link_;
    std::bitset<kKeyIdCount> selection_;
};

} // namespace device
