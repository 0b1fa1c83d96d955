/*
 * Turns user edits of lighting, colours, key painting, performance and key-repeat settings into
 * changes to the current profile's state bytes, palettes and colour maps. The changes then go to
 * the keyboard through SendLive as live parts: state edits as State, palette edits as Palettes and
 * painted keys as ColourMap. Painting a key listed in the model's liveFlagKeys also sets that
 * key's bit in liveFlags_, which EndLive carries. Key repeat goes to the desktop through the
 * platform service rather than to the keyboard.
 */
#include "device/model/keyboard_model.h"
#include "device/model/lighting.h"

#include <algorithm>

namespace device {

namespace {

// Highest slider positions; Level clamps every position into 0..most.
constexpr int kMaxBrightness = 5;
constexpr int kMaxEffectSpeed = 5;
constexpr int kMaxSideLevel = 4;
constexpr int kSidePanelPalette = kSidePalette;

std::uint8_t Level(int position, int most)
{
    // Level(7, 5) gives 5 and Level(-1, 5) gives 0.
    return static_cast<std::uint8_t>(std::clamp(position, 0, most));
}

} // namespace

// A model without side lights keeps their state bytes and palette as they are and sends them unchanged.
bool TKeyboardModel::HasSideLights() const
{
    return model_.Protocol().sideLightCount > 0;
}

void TKeyboardModel::RefreshBacklight()
{
    if (view_ != nullptr) {
        // Only page 1 of the view is redrawn.
        view_->RefreshPages(1);
    }
}

// ---- Lighting
// --------------------------------------------------------------------------------------------------------

void TKeyboardModel::ChooseKeyEffect(int code)
{
    // Unknown codes are ignored; choosing a key effect also leaves user mode.
    if (!IsKeyEffectCode(code)) {
        return;
    }
    Current().SetState(state_byte::kEffect, static_cast<std::uint8_t>(code));
    Current().SetState(state_byte::kUserMode, 0);
    RefreshBacklight();
    SendLive(LivePart::State);
}

void TKeyboardModel::ChooseUserMap(int map)
{
    // The map must lie within the layout's colour maps; choosing one turns user mode on.
    if (map < 0 || static_cast<std::size_t>(map) >= layout_.colourMapCount) {
        return;
    }
    Current().SetState(state_byte::kUserMode, 1);
    Current().SetState(state_byte::kUserMap, static_cast<std::uint8_t>(map));
    RefreshBacklight();
    SendLive(LivePart::State);
}

void TKeyboardModel::ChooseSideEffect(int code)
{
    if (!HasSideLights() || code < 0 || code >= static_cast<int>(kSideEffects.size())) {
        return;
    }
    Current().SetState(state_byte::kSideEffect, static_cast<std::uint8_t>(code));
    RefreshBacklight();
    SendLive(LivePart::State);
}

void TKeyboardModel::SetUserMode(bool on)
{
    Current().SetState(state_byte::kUserMode, on ? 1 : 0);
    RefreshBacklight();
    SendLive(LivePart::State);
}

void TKeyboardModel::SetBrightness(int position)
{
    // kLightingChanged is set to 1 alongside the value.
    Current().SetState(state_byte::kLightingChanged, 1);
    Current().SetState(state_byte::kBrightness, Level(position, kMaxBrightness));
    SendLive(LivePart::State);
}

void TKeyboardModel::SetEffectSpeed(int position)
{
    Current().SetState(state_byte::kLightingChanged, 1);
    Current().SetState(state_byte::kEffectSpeed, Level(position, kMaxEffectSpeed));
    SendLive(LivePart::State);
}

void TKeyboardModel::SetSideBrightness(int position)
{
    if (!HasSideLights()) {
        return;
    }
    Current().SetState(state_byte::kSideBrightness, Level(position, kMaxSideLevel));
    SendLive(LivePart::State);
}

void TKeyboardModel::SetSideSpeed(int position)
{
    if (!HasSideLights()) {
        return;
    }
    Current().SetState(state_byte::kSideSpeed, Level(position, kMaxSideLevel));
    SendLive(LivePart::State);
}

void TKeyboardModel::ChooseBasicColour(int index, bool ctrlHeld)
{
    // Valid indices run from 0 up to and including kMulticolourIndex.
    if (index < 0 || index > kMulticolourIndex) {
        return;
    }
    ModelProfile& current = Current();
    // Outside user mode the index picks the effect colour, and nothing is painted.
    if (current.State(state_byte::kUserMode) == 0) {
        current.SetState(state_byte::kEffectColour, static_cast<std::uint8_t>(index));
        RefreshBacklight();
        SendLive(LivePart::State);
        return;
    }
    // The paint colour is a state byte: it goes to the keyboard with the state block, or the keyboard's next
    // state report would take it back.
    const bool paintChanged = index < kMulticolourIndex && current.State(state_byte::kPaintColour) != index;
    if (paintChanged) {
        current.SetState(state_byte::kPaintColour, static_cast<std::uint8_t>(index));
        livePending_ = static_cast<std::uint8_t>(livePending_ | (1u << static_cast<unsigned>(LivePart::State)));
    }
    // The multicolour index, or Ctrl held, paints black (0).
    const bool black = index == kMulticolourIndex || ctrlHeld;
    const core::Colour colour = black ? 0 : current.PaletteColour(kPaintPalette, index);
    RefreshBacklight();
    // With keys selected, ColourMap is sent, and a paint-colour change queued above goes in the
    // same session. Without a selection only the state is sent.
    if (PaintSelectedKeys(colour)) {
        SendLive(LivePart::ColourMap);
    } else if (paintChanged) {
        SendLive(LivePart::State);
    }
}

void TKeyboardModel::ChooseSideColour(int index)
{
    if (!HasSideLights() || index < 0 || index > kMulticolourIndex) {
        return;
    }
    Current().SetState(state_byte::kSideColour, static_cast<std::uint8_t>(index));
    RefreshBacklight();
    SendLive(LivePart::State);
}

void TKeyboardModel::SetPanelColour(core::Colour colour)
{
    ModelProfile& current = Current();
    if (current.State(state_byte::kUserMode) == 0) {
        // The multicolour index has no palette entry to edit.
        const int index = EffectColourIndex(current);
        if (index < 0 || index >= kMulticolourIndex) {
            return;
        }
        current.SetPaletteColour(kEffectPalette, index, colour);
        RefreshBacklight();
        SendLive(LivePart::Palettes);
        return;
    }
    // Outside user mode the effect palette is edited; in user mode it is the paint palette entry
    // the paint colour selects.
    const int index = current.State(state_byte::kPaintColour);
    if (index >= kMulticolourIndex) {
        return;
    }
    current.SetPaletteColour(kPaintPalette, index, colour);
    SendLive(LivePart::Palettes);
    if (PaintSelectedKeys(colour)) {
        SendLive(LivePart::ColourMap);
    }
}

void TKeyboardModel::SetSidePanelColour(core::Colour colour)
{
    const int index = Current().State(state_byte::kSideColour);
    if (!HasSideLights() || index >= kMulticolourIndex) {
        return;
    }
    Current().SetPaletteColour(kSidePanelPalette, index, colour);
    SendLive(LivePart::Palettes);
}

void TKeyboardModel::PaintKey(int keyId, int map, core::Colour colour)
{
    if (!SetKeyColour(map, keyId, colour)) {
        return;
    }
    // A key id outside the key map counts as value 0.
    const std::uint8_t value = keyId >= 0 && keyId < static_cast<int>(keyMap_.size()) ? keyMap_[keyId] : 0;
    for (const LiveFlagKey& special : model_.liveFlagKeys) {
        // Every matching special key adds its bit; the bits stay until a command clears
        // liveFlags_.
        if (special.keyMapValue == value) {
            liveFlags_ = static_cast<std::uint8_t>(liveFlags_ | special.bit);
        }
    }
}

bool TKeyboardModel::PaintSelectedKeys(core::Colour colour)
{
    const int map = Current().State(state_byte::kUserMap);
    bool any = false;
    // Every key id is checked, and true is returned if any was selected.
    for (int keyId = 0; keyId < kKeyIdCount; ++keyId) {
        if (keySelection_.test(static_cast<std::size_t>(keyId))) {
            any = true;
            PaintKey(keyId, map, colour);
        }
    }
    return any;
}

void TKeyboardModel::ClickKey(int keyId, bool ctrlHeld)
{
    ModelProfile& current = Current();
    // Clicking does nothing outside user mode or for an id out of range.
    if (current.State(state_byte::kUserMode) == 0 || keyId < 0 || keyId >= kKeyIdCount) {
        return;
    }
    if (ctrlHeld) {
        // With Ctrl held the key's selection is toggled and no colour changes, yet ColourMap is
        // still sent.
        SetKeySelected(keyId, !keySelection_.test(static_cast<std::size_t>(keyId)));
    } else {
        ClearKeySelection();
        const int map = current.State(state_byte::kUserMap);
        const auto colour = KeyColour(map, keyId);
        if (!colour) {
            return;
        }
        const int paint = current.State(state_byte::kPaintColour);
        // A click toggles: a coloured key goes to 0 and a black one takes the paint colour.
        PaintKey(keyId, map, *colour != 0 ? 0 : current.PaletteColour(kPaintPalette, paint));
    }
    SendLive(LivePart::ColourMap);
}

std::optional<core::Colour> TKeyboardModel::KeyColour(int map, int keyId) const
{
    // No colour exists when the key has no cell in the matrix or the map is empty.
    const auto cell = ColourCellOf(model_, Matrix(), keyId);
    if (!cell || Current().ColourMap(map).empty()) {
        return std::nullopt;
    }
    return Current().MapColour(map, *cell);
}

bool TKeyboardModel::SetKeyColour(int map, int keyId, core::Colour colour)
{
    const auto cell = ColourCellOf(model_, Matrix(), keyId);
    if (!cell || Current().ColourMap(map).empty()) {
        return false;
    }
    Current().SetMapColour(map, *cell, colour);
    return true;
}

// ---- Performance and game mode -------------------------------------------------------------------------------------

void TKeyboardModel::SetRollover(Rollover rollover)
{
    Current().SetState(state_byte::kRollover, static_cast<std::uint8_t>(rollover));
    SendLive(LivePart::State);
}

void TKeyboardModel::SetGameMode(bool on)
{
    Current().SetState(state_byte::kGameMode, on ? 1 : 0);
    SendLive(LivePart::State);
}

void TKeyboardModel::SetGameOption(std::uint8_t bit, bool checked)
{
    // A zero bit names no option.
    if (bit == 0) {
        return;
    }
    const std::uint8_t options = Current().State(state_byte::kGameOptions);
    // With options 0b0101, checking 0b0010 gives 0b0111, and unchecking 0b0100 gives 0b0001.
    Current().SetState(state_byte::kGameOptions,
                       static_cast<std::uint8_t>(checked ? (options | bit) : (options & ~bit)));
    SendLive(LivePart::State);
}

void TKeyboardModel::SetRepeatDelay(int position)
{
    // The position is clamped to 0..kMaxRepeatDelay before it is stored.
    Current().SetRepeatDelay(std::clamp(position, 0, kMaxRepeatDelay));
    RepeatSliderMoved();
}

void TKeyboardModel::SetRepeatRate(int position)
{
    // The position is clamped to 0..kMaxRepeatRate before it is stored.
    Current().SetRepeatRate(std::clamp(position, 0, kMaxRepeatRate));
    RepeatSliderMoved();
}

void TKeyboardModel::RepeatSliderMoved()
{
    if (view_ != nullptr) {
        view_->RefreshPages(0);
    }
    // Felt at once, made permanent only by Apply.
    ApplyRepeatToWindows(Current().RepeatDelay(), Current().RepeatRate(), false);
}

void TKeyboardModel::ApplyRepeatToWindows(int delay, int rate, bool permanent)
{
    // Nothing is applied unless the device is open and its firmware supported.
    if (!IsOpen() || !firmwareSupported) {
        return;
    }
    platform::KeyRepeatService& repeat = services.KeyRepeat();
    // A temporary setting is skipped when the desktop already has it.
    const platform::KeyRepeatSettings wanted = KeyRepeatOf(delay, rate);
    // A permanent setting is always handed over, so that the desktop remembers it even when it is in
    // force already.
    if (permanent || repeat.Get() != wanted) {
        (void)repeat.Set(wanted, permanent);
    }
}

} // namespace device
