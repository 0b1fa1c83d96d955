/*
 * Applies the backlight page's edits to the current profile and pushes each one to the keyboard
 * through the settings link, choosing the part to send: state, palettes or colour map. Effect and
 * colour choices also repaint the backlight page while a view exists. In user mode, colour edits
 * repaint the selected keys of the shown colour map, and a plain click on the picture toggles one
 * key between black and the paint colour. The key selection is kept here as a bitset by key id.
 */
#include "device/model/lighting_settings.h"

#include "device/model/lighting.h"
#include "device/model/profile_front.h"
#include "device/model/settings_link.h"

#include <algorithm>

namespace device {

namespace {

constexpr int kMaxSideLevel = 4;
constexpr int kSidePanelPalette = kSidePalette;

// Clamps a slider position into 0..most before it is stored as a state byte. With most at 5, -3
// stores 0 and 9 stores 5.
std::uint8_t Level(int position, int most)
{
    return static_cast<std::uint8_t>(std::clamp(position, 0, most));
}

} // namespace

// A model without side lights keeps their state bytes and palette as they are and sends them unchanged.
bool LightingSettings::HasSideLights() const
{
    return context_.model.Protocol().sideLightCount > 0;
}

void LightingSettings::RefreshBacklight()
{
    if (context_.view != nullptr) {
        context_.view->RefreshPages(1);
    }
}

LightingSettings::LightingSettings(ModelContext& context, ProfileFront& profiles, SettingsLink& link)
    : context_(context), profiles_(profiles), link_(link)
{}

void LightingSettings::SetKeySelected(int keyId, bool selected)
{
    if (keyId >= 0 && keyId < kKeyIdCount) {
        selection_.set(static_cast<std::size_t>(keyId), selected);
        if (context_.view != nullptr) {
            context_.view->KeySelectionChanged();
        }
    }
}

void LightingSettings::ClearKeySelection()
{
    selection_.reset();
    if (context_.view != nullptr) {
        context_.view->KeySelectionChanged();
    }
}

void LightingSettings::ChooseKeyEffect(int code)
{
    if (!IsKeyEffectCode(code)) {
        return;
    }
    // Choosing a built-in effect leaves user mode, so the keyboard shows the effect instead of a
    // colour map.
    profiles_.Current().SetState(state_byte::kEffect, static_cast<std::uint8_t>(code));
    profiles_.Current().SetState(state_byte::kUserMode, 0);
    RefreshBacklight();
    link_.SendLive(LivePart::State);
}

void LightingSettings::ChooseUserMap(int map)
{
    // A map index beyond the layout's colour-map count is ignored, and a valid one turns user mode
    // on as well.
    if (map < 0 || static_cast<std::size_t>(map) >= context_.layout.colourMapCount) {
        return;
    }
    profiles_.Current().SetState(state_byte::kUserMode, 1);
    profiles_.Current().SetState(state_byte::kUserMap, static_cast<std::uint8_t>(map));
    RefreshBacklight();
    link_.SendLive(LivePart::State);
}

void LightingSettings::ChooseSideEffect(int code)
{
    if (!HasSideLights() || code < 0 || code >= static_cast<int>(kSideEffects.size())) {
        return;
    }
    profiles_.Current().SetState(state_byte::kSideEffect, static_cast<std::uint8_t>(code));
    RefreshBacklight();
    link_.SendLive(LivePart::State);
}

void LightingSettings::SetUserMode(bool on)
{
    profiles_.Current().SetState(state_byte::kUserMode, on ? 1 : 0);
    RefreshBacklight();
    link_.SendLive(LivePart::State);
}

void LightingSettings::SetBrightness(int position)
{
    // Brightness and effect speed also set the lighting-changed byte, but the side sliders do not.
    profiles_.Current().SetState(state_byte::kLightingChanged, 1);
    profiles_.Current().SetState(state_byte::kBrightness, Level(position, kMaxBrightness));
    link_.SendLive(LivePart::State);
}

void LightingSettings::SetEffectSpeed(int position)
{
    profiles_.Current().SetState(state_byte::kLightingChanged, 1);
    profiles_.Current().SetState(state_byte::kEffectSpeed, Level(position, kMaxEffectSpeed));
    link_.SendLive(LivePart::State);
}

void LightingSettings::SetSideBrightness(int position)
{
    if (!HasSideLights()) {
        return;
    }
    profiles_.Current().SetState(state_byte::kSideBrightness, Level(position, kMaxSideLevel));
    link_.SendLive(LivePart::State);
}

void LightingSettings::SetSideSpeed(int position)
{
    if (!HasSideLights()) {
        return;
    }
    profiles_.Current().SetState(state_byte::kSideSpeed, Level(position, kMaxSideLevel));
    link_.SendLive(LivePart::State);
}

void LightingSettings::ChooseBasicColour(int index, bool ctrlHeld)
{
    if (index < 0 || index > kMulticolourIndex) {
        return;
    }
    ModelProfile& current = profiles_.Current();
    // Outside user mode, the index becomes the effect colour, including 8.
    if (current.State(state_byte::kUserMode) == 0) {
        current.SetState(state_byte::kEffectColour, static_cast<std::uint8_t>(index));
        RefreshBacklight();
        link_.SendLive(LivePart::State);
        return;
    }
    // The paint colour is a state byte: it goes to the keyboard with the state block, or the keyboard's next
    // state report would take it back.
    const bool paintChanged = index < kMulticolourIndex && current.State(state_byte::kPaintColour) != index;
    if (paintChanged) {
        current.SetState(state_byte::kPaintColour, static_cast<std::uint8_t>(index));
        link_.MarkPending(LivePart::State);
    }
    // Index 8 or a held Ctrl paints black and leaves the paint colour unchanged.
    const bool black = index == kMulticolourIndex || ctrlHeld;
    const core::Colour colour = black ? 0 : current.PaletteColour(kPaintPalette, index);
    RefreshBacklight();
    // When selected keys are painted, the colour map is sent. With no key selected, only a changed
    // paint colour is sent, as state, and an unchanged one sends nothing.
    if (PaintSelectedKeys(colour)) {
        link_.SendLive(LivePart::ColourMap);
    } else if (paintChanged) {
        link_.SendLive(LivePart::State);
    }
}

void LightingSettings::ChooseSideColour(int index)
{
    if (!HasSideLights() || index < 0 || index > kMulticolourIndex) {
        return;
    }
    profiles_.Current().SetState(state_byte::kSideColour, static_cast<std::uint8_t>(index));
    RefreshBacklight();
    link_.SendLive(LivePart::State);
}

void LightingSettings::SetPanelColour(core::Colour colour)
{
    ModelProfile& current = profiles_.Current();
    if (current.State(state_byte::kUserMode) == 0) {
        // Outside user mode, the panel edits the effect palette at the effect's colour index. It
        // does nothing when the effect takes no colour (-1) or uses the multicolour index 8.
        const int index = EffectColourIndex(current);
        if (index < 0 || index >= kMulticolourIndex) {
            return;
        }
        current.SetPaletteColour(kEffectPalette, index, colour);
        RefreshBacklight();
        link_.SendLive(LivePart::Palettes);
        return;
    }
    // In user mode, the panel edits the paint palette entry and repaints the selected keys with
    // the new colour, also sending the colour map when any key was selected.
    const int index = current.State(state_byte::kPaintColour);
    if (index >= kMulticolourIndex) {
        return;
    }
    current.SetPaletteColour(kPaintPalette, index, colour);
    link_.SendLive(LivePart::Palettes);
    if (PaintSelectedKeys(colour)) {
        link_.SendLive(LivePart::ColourMap);
    }
}

void LightingSettings::SetSidePanelColour(core::Colour colour)
{
    // Index 8 has no palette entry to edit, so the side panel does nothing then.
    const int index = profiles_.Current().State(state_byte::kSideColour);
    if (!HasSideLights() || index >= kMulticolourIndex) {
        return;
    }
    profiles_.Current().SetPaletteColour(kSidePanelPalette, index, colour);
    link_.SendLive(LivePart::Palettes);
}

void LightingSettings::PaintKey(int keyId, int map, core::Colour colour)
{
    if (!SetKeyColour(map, keyId, colour)) {
        return;
    }
    const core::Bytes keyMap = link_.KeyMap();
    // The key's key-map value picks the live flags: each liveFlagKeys entry with that value adds
    // its bit. A key id past the end of the key map reads value 0.
    const std::uint8_t value =
        keyId >= 0 && static_cast<std::size_t>(keyId) < keyMap.size() ? keyMap[static_cast<std::size_t>(keyId)] : 0;
    for (const LiveFlagKey& special : context_.model.liveFlagKeys) {
        if (special.keyMapValue == value) {
            link_.AddLiveFlags(special.bit);
        }
    }
}

bool LightingSettings::PaintSelectedKeys(core::Colour colour)
{
    // Keys are painted in the map named by the state bytes. The result reports the selection, so
    // it is true even when a selected key has no colour cell and nothing changed.
    const int map = profiles_.Current().State(state_byte::kUserMap);
    bool any = false;
    for (int keyId = 0; keyId < kKeyIdCount; ++keyId) {
        if (selection_.test(static_cast<std::size_t>(keyId))) {
            any = true;
            PaintKey(keyId, map, colour);
        }
    }
    return any;
}

void LightingSettings::ClickKey(int keyId, bool ctrlHeld)
{
    ModelProfile& current = profiles_.Current();
    if (current.State(state_byte::kUserMode) == 0 || keyId < 0 || keyId >= kKeyIdCount) {
        return;
    }
    if (ctrlHeld) {
        // A Ctrl click only toggles the key's selection, and the colour map is still sent
        // afterwards.
        SetKeySelected(keyId, !selection_.test(static_cast<std::size_t>(keyId)));
    } else {
        ClearKeySelection();
        const int map = current.State(state_byte::kUserMap);
        const auto colour = KeyColour(map, keyId);
        if (!colour) {
            return;
        }
        const int paint = current.State(state_byte::kPaintColour);
        // A plain click toggles the key: any nonzero colour becomes black, and black becomes the
        // current paint colour. A key without a cell ends the click before anything is sent.
        PaintKey(keyId, map, *colour != 0 ? 0 : current.PaletteColour(kPaintPalette, paint));
    }
    link_.SendLive(LivePart::ColourMap);
}

std::optional<core::Colour> LightingSettings::KeyColour(int map, int keyId) const
{
    // Returns none when the key has no cell on the attached keyboard's matrix or the map is empty.
    // SetKeyColour applies the same test before writing.
    const auto cell = ColourCellOf(context_.model, link_.Matrix(), keyId);
    if (!cell || profiles_.Current().ColourMap(map).empty()) {
        return std::nullopt;
    }
    return profiles_.Current().MapColour(map, *cell);
}

bool LightingSettings::SetKeyColour(int map, int keyId, core::Colour colour)
{
    const auto cell = ColourCellOf(context_.model, link_.Matrix(), keyId);
    if (!cell || profiles_.Current().ColourMap(map).empty()) {
        return false;
    }
    profiles_.Current().SetMapColour(map, *cell, colour);
    return true;
}

} // namespace device
