/*
 * Holds the effect tables and the rules that turn a profile's state bytes into effect flags,
 * colours, backlight control states, colour-map cells and opacities. None of these functions
 * changes anything; each reads its inputs and returns a value.
 */
#include "device/model/lighting.h"

#include "core/text.h"
#include "device/model/profile_layout.h"

#include <algorithm>

namespace device {

const std::array<LightEffect, 18> kKeyEffects = {{
    {0, 270, 0xC0},
    {1, 269, 0xC0},
    {2, 268, 0x40},
    {3, 267, 0xC0},
    {4, 266, 0x80},
    {5, 275, 0xE0},
    {6, 276, 0xE0},
    {7, 280, 0xE0},
    {8, 277, 0xE0},
    {9, 279, 0xC0},
    {10, 271, 0xC0},
    {11, 283, 0xA0},
    {12, 278, 0x80},
    {13, 272, 0xC0},
    {14, 281, 0xC0},
    {15, 274, 0xC0},
    {16, 273, 0xC0},
    {17, 282, 0xC0},
}};

const std::array<LightEffect, 5> kSideEffects = {{
    {0, 118, 0x00},
    {1, 134, 0xE0},
    {2, 129, 0x80},
    {3, 127, 0x40},
    {4, 128, 0xC0},
}};

std::uint8_t KeyEffectFlags(int code)
{
    // A code out of range reads entry 0's flags instead of indexing past the table.
    return kKeyEffects[IsKeyEffectCode(code) ? static_cast<std::size_t>(code) : 0].flags;
}

std::uint8_t SideEffectFlags(int code)
{
    return kSideEffects[code >= 0 && code < static_cast<int>(kSideEffects.size()) ? static_cast<std::size_t>(code) : 0]
        .flags;
}

bool IsKeyEffectCode(int code)
{
    return code >= 0 && code < static_cast<int>(kKeyEffects.size());
}

int EffectColourIndex(const ModelProfile& profile)
{
    // Both helpers gate the state byte on the current key effect's flags, returning -1 when the
    // effect lacks that setting.
    if ((KeyEffectFlags(profile.State(state_byte::kEffect)) & effect_flag::kColour) == 0) {
        return -1;
    }
    return profile.State(state_byte::kEffectColour);
}

int EffectSpeed(const ModelProfile& profile)
{
    if ((KeyEffectFlags(profile.State(state_byte::kEffect)) & effect_flag::kSpeed) == 0) {
        return -1;
    }
    return profile.State(state_byte::kEffectSpeed);
}

core::Colour EffectColour(const ModelProfile& profile, int index)
{
    // Painting in user mode uses the paint palette, and effects use the effect palette.
    const int palette = profile.State(state_byte::kUserMode) != 0 ? kPaintPalette : kEffectPalette;
    return profile.PaletteColour(palette, index);
}

std::optional<std::size_t> ColourCellOf(const ModelDescription& model, const KeyboardMatrix& matrix, int keyId)
{
    const auto position = MatrixOf(matrix, keyId);
    const std::size_t columns = model.Protocol().colourMapColumns;
    // A position is accepted only inside kMatrixRows rows and the model's colourMapColumns, and
    // the cell is row-major. With 21 columns, row 2 and column 3 give cell 45.
    if (!position || position->row < 0 || position->column < 0 || position->row >= protocol::kMatrixRows ||
        static_cast<std::size_t>(position->column) >= columns) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(position->row) * columns + static_cast<std::size_t>(position->column);
}

std::string UserMapCaption(const std::string& rowText, int map)
{
    // The map index is zero-based and the caption one-based, so map 0 gives rowText followed by
    // "-1".
    return rowText + core::FormatText("-%d", map + 1);
}

BacklightControls BacklightControlsOf(const ModelProfile& profile)
{
    BacklightControls controls;
    const bool userMode = profile.State(state_byte::kUserMode) != 0;
    const int speed = EffectSpeed(profile);
    controls.speedEnabled = !userMode && speed >= 0;
    controls.speedPosition = controls.speedEnabled ? speed : 0;
    controls.colourIndex = userMode ? profile.State(state_byte::kPaintColour) : EffectColourIndex(profile);
    // The buttons accept index 8, the multicolour button, while the panel needs a palette index
    // from 0 to 7. An index of -1 disables both.
    controls.colourButtonsEnabled = controls.colourIndex >= 0 && controls.colourIndex <= kMulticolourIndex;
    controls.colourPanelEnabled = controls.colourIndex >= 0 && controls.colourIndex < kMulticolourIndex;
    controls.ninthButtonDark = userMode;

    const int side = profile.State(state_byte::kSideEffect);
    const std::uint8_t sideFlags = SideEffectFlags(side);
    // Side code 0 disables the side brightness and the side colour panel. The side speed and
    // colour buttons follow only the side effect's flags.
    controls.sideBrightnessEnabled = side != 0;
    controls.sideSpeedEnabled = (sideFlags & effect_flag::kSpeed) != 0;
    controls.sideColourButtonsEnabled = (sideFlags & effect_flag::kColour) != 0;
    controls.sideColourPanelEnabled = side != 0 && profile.State(state_byte::kSideColour) < kMulticolourIndex;
    return controls;
}

int KeyCellOpacity(const ModelDescription& model, int brightness)
{
    const int last = static_cast<int>(model.keyOpacity.size()) - 1;
    // The brightness is clamped to the table, so values past its end reuse the last entry. For
    // example, kMaxBrightness (5) with five entries reads index 4, and a negative value reads
    // index 0.
    return model.keyOpacity[static_cast<std::size_t>(std::clamp(brightness, 0, last))];
}

int SideLightOpacity(const ModelDescription& model, int sideBrightness)
{
    const int last = static_cast<int>(model.sideOpacity.size()) - 1;
    return model.sideOpacity[static_cast<std::size_t>(std::clamp(sideBrightness, 0, last))];
}

} // namespace device
