#pragma once

#include "core/bitmap24.h"
#include "device/key_tables.h"
#include "device/model/model_description.h"
#include "device/model/model_profile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace device {

// Flags of a lighting effect.
namespace effect_flag {
constexpr std::uint8_t kSpeed = 0x80;    // the speed can be set
constexpr std::uint8_t kColour = 0x40;   // a colour can be chosen
constexpr std::uint8_t kNoEffect = 0x20; // the program shows no effect of its own
} // namespace effect_flag

struct LightEffect
{
    std::uint8_t code;
    int nameRow;
    std::uint8_t flags;
};

// The built-in key effects by code 0..17 and the side-light effects by code 0..4.
extern const std::array<LightEffect, 18> kKeyEffects;
extern const std::array<LightEffect, 5> kSideEffects;
// The highest brightness and effect speed (state bytes 2 and 6); both run from 0.
constexpr int kMaxBrightness = 5;
constexpr int kMaxEffectSpeed = 5;
// The ninth colour button: the effect's own colours (or black when painting).
constexpr int kMulticolourIndex = 8;

// Flags by code; a key effect code of 18 or more counts as 0, a side effect code outside 0..4 as "OFF".
std::uint8_t KeyEffectFlags(int code);
std::uint8_t SideEffectFlags(int code);
bool IsKeyEffectCode(int code);

// The effect colour index (state byte 5) when the current effect takes a colour, else -1.
int EffectColourIndex(const ModelProfile& profile);
// The effect speed (state byte 6) when the current effect's speed can be set, else -1.
int EffectSpeed(const ModelProfile& profile);
// Colour index of palette 0 (user mode off) or palette 2 (user mode on); black outside 0..7.
core::Colour EffectColour(const ModelProfile& profile, int index);

// The colour-map cell of a key, from its matrix position on the attached keyboard; none for keys without
// one or outside the model's colour-map grid.
std::optional<std::size_t> ColourCellOf(const ModelDescription& model, const KeyboardMatrix& matrix, int keyId);

// The user map menu caption of map i: row 133 followed by "-1" .. "-n".
std::string UserMapCaption(const std::string& rowText, int map);

// Which controls of the backlight page are usable for a profile's settings.
struct BacklightControls
{
    bool speedEnabled = false;
    int speedPosition = 0; // 0 while disabled
    int colourIndex = -1;  // paint colour in user mode, else the effect colour index; -1 for none
    bool colourButtonsEnabled = false;
    bool colourPanelEnabled = false;
    bool ninthButtonDark = false; // user mode: dark grey instead of the multicolour picture
    bool sideBrightnessEnabled = false;
    bool sideSpeedEnabled = false;
    bool sideColourButtonsEnabled = false;
    bool sideColourPanelEnabled = false;

    bool operator==(const BacklightControls&) const = default;
};
BacklightControls BacklightControlsOf(const ModelProfile& profile);

// Opacity of the key cells of the keyboard picture at a brightness, and of the side lights.
int KeyCellOpacity(const ModelDescription& model, int brightness);
int SideLightOpacity(const ModelDescription& model, int sideBrightness);

} // namespace device
