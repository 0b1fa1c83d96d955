#pragma once

#include "device/pages/page_elements.h"
#include "dialogs/colour_picker_elements.h"

#include <array>
#include <string_view>

namespace dialogs {

inline constexpr std::string_view kLightSyncSkin = "skin_synchronize.ini";

// The device kinds' icons (a check box and the kind's picture), in the order of their bits.
inline constexpr std::array<std::string_view, 8> kDeviceIcons = {
    "Device Icon Keyboard", "Device Icon Mouse",   "Device Icon MousePad", "Device Icon Headset",
    "Device Icon Speaker",  "Device Icon Chassis", "Device Icon Fan",      "Device Icon Hub"};
inline constexpr std::string_view kEffectSelect = "Light Effect Select";
inline constexpr std::string_view kRgbMode = "Led RGB Mode";
inline constexpr std::string_view kSingleMode = "Led Single Mode";
inline constexpr std::string_view kSpeedBar = "Light Speed TrackBar";
inline constexpr std::string_view kBrightnessBar = "Light Bright TrackBar";

// The text rows of the effects 0..3.
inline constexpr std::array<int, 4> kLightSyncEffectRows = {127, 128, 129, 125};
inline constexpr int kAllLight = 0;
inline constexpr int kColourfulCycle = 2;

inline constexpr std::array<pages::CaptionElement, 25> kLightSyncCaptions = {{
    {"Caption Title", 182, 16, pages::kWhite},
    pages::Label("Light Effect Caption", 110),
    // The chosen effect's name.
    {kEffectSelect, -1, pages::kCaptionSize, pages::kWhite},
    pages::Label("Light Speed Caption", 114),
    pages::SmallLabel("Light Speed Slow Caption", 98),
    pages::SmallLabel("Light Speed Fast Caption", 99),
    pages::Label("Light Bright Caption", 111),
    pages::SmallLabel("Light Bright Off Caption", 112),
    pages::SmallLabel("Light Bright Bright Caption", 113),
    pages::Label("Caption UserDef", 109),
    pages::Label("Caption current color", 115),
    pages::SmallLabel("Color Preview R Caption", -1, "R:"),
    pages::SmallLabel("Color Preview G Caption", -1, "G:"),
    pages::SmallLabel("Color Preview B Caption", -1, "B:"),
    pages::Centred("Ok", 83, pages::kCaptionSize, pages::kGrey),
    pages::Centred("Cancel", 82, pages::kCaptionSize, pages::kGrey),
    // The mode switch: the colours cycling, or the one basic colour.
    {kRgbMode, -1, pages::kCaptionSize, pages::kGrey, "RGB", 0},
    pages::Centred(kSingleMode, 109, pages::kCaptionSize, pages::kGrey),
    // The colour picker's modes: its grid of basic colours, or the sliders and the panel.
    pages::Centred(kStandardMode, 109, pages::kCaptionSize, pages::kGrey),
    pages::Centred(kCustomMode, 133, pages::kCaptionSize, pages::kGrey),
    // The colour picker's texts come from the colour.
    pages::SmallLabel("red_caption", -1),
    pages::SmallLabel("green_caption", -1),
    pages::SmallLabel("blue_caption", -1),
    pages::Label("rgb_edit", -1),
    {"AppendToUser", -1, pages::kCaptionSize, pages::kGrey, "+", 0},
}};

} // namespace dialogs
