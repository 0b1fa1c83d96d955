#pragma once

#include "core/bitmap24.h"
#include "device/model/lighting.h"

#include <array>
#include <span>
#include <string_view>

namespace pages {

// The three pages of a keyboard model, in page table order.
enum class Page
{
    Performance = 0,
    Backlight = 1,
    Assignment = 2,
};
inline constexpr int kPageCountOfModel = 3;

// Caption looks of the pages.
inline constexpr int kCaptionSize = 12;
inline constexpr int kSmallCaptionSize = 10;
inline constexpr core::Colour kWhite = 0xFFFFFF;
inline constexpr core::Colour kGrey = 0x808080;
inline constexpr core::Colour kLightGrey = 0xC0C0C0;
// Captions of controls that cannot be used now.
inline constexpr core::Colour kDisabledGrey = 0x4B4B4B;
// The ninth colour button while painting in user mode.
inline constexpr core::Colour kDarkGrey = 0x323232;

// An element that carries a caption: its text row (-1: a fixed text, or none when that is empty too: the text
// comes with the page's state), size, colour, alignment (negative left, 0 centred) and whether it wraps.
struct CaptionElement
{
    std::string_view name;
    int row;
    int size = kCaptionSize;
    core::Colour colour = kWhite;
    std::string_view fixedText = {};
    int alignment = -1;
    bool multiLine = false;
};

constexpr CaptionElement Label(std::string_view name, int row)
{
    return {name, row};
}
constexpr CaptionElement SmallLabel(std::string_view name, int row, std::string_view fixedText = {})
{
    return {name, row, kSmallCaptionSize, kGrey, fixedText};
}
constexpr CaptionElement Wrapped(std::string_view name, int row)
{
    return {name, row, kCaptionSize, kWhite, {}, -1, true};
}
// Buttons, radio buttons and drop-downs carry their text in the middle.
constexpr CaptionElement Centred(std::string_view name, int row, int size = kCaptionSize, core::Colour colour = kWhite)
{
    return {name, row, size, colour, {}, 0};
}

inline constexpr std::array<CaptionElement, 12> kPerformanceCaptions = {{
    Label("Key Mode Caption", 94),
    Label("Key Std Mode Caption", 96),
    Label("Key Game Mode Caption", 97),
    Label("Slow Caption", 98),
    Label("Fast Caption", 99),
    Label("Repeat Speed Slow Caption", 98),
    Label("Repeat Speed Fast Caption", 99),
    SmallLabel("Test Repeat Caption", 85),
    // The rollover switch: small grey text that lights up when hovered and pressed.
    Centred("Key Std Mode", 96, kSmallCaptionSize, kGrey),
    Centred("Key Game Mode", 97, kSmallCaptionSize, kGrey),
    // The value captions get their texts from the sliders.
    Label("Repeat Delay Caption", -1),
    Label("Repeat Speed Caption", -1),
}};

inline constexpr std::array<CaptionElement, 21> kBacklightCaptions = {{
    Label("Backlight Effect Caption", 110),
    Centred("LightEffect", 110),
    Centred("LightEffect UserMode", 133),
    Label("Basic Color Caption", 109),
    Label("Color Preview Caption", 115),
    SmallLabel("Color Preview R Caption", -1, "R:"),
    SmallLabel("Color Preview G Caption", -1, "G:"),
    SmallLabel("Color Preview B Caption", -1, "B:"),
    Label("Brightness Caption", 111),
    Label("Brightness Dark Caption", 112),
    Label("Brightness Light Caption", 113),
    Label("Speed Caption", 114),
    Label("Speed Slow Caption", 98),
    Label("Speed Fast Caption", 99),
    Label("SideLightEffectCaption", 254),
    Wrapped("Side Basic Color Caption", 284),
    Label("Side Brightness Caption", 285),
    Label("Side Speed Caption", 286),
    // The drop-downs show the chosen item.
    Centred("Backlight Effect", -1),
    Centred("Backlight Effect UserMode", -1),
    Centred("Side Backlight Effect", -1),
}};

inline constexpr std::array<CaptionElement, 11> kAssignmentCaptions = {{
    Label("Macro Button Caption", 116),
    Label("G Mode Function Caption", 119),
    Label("G Mode On Caption", 117),
    Label("G Mode Off Caption", 118),
    Centred("G Mode On", 117),
    Centred("G Mode Off", 118),
    Wrapped("G Mode Option Dis Alt_Tab", 120),
    Wrapped("G Mode Option Dis Alt_F4", 121),
    Wrapped("G Mode Option Dis Shift_Tab", 122),
    Wrapped("G Mode Option Swap WASD", 176),
    Wrapped("G Mode Option Dis win", 123),
}};

// Radio groups of the pages (ids unique within their page).
inline constexpr std::array<std::string_view, 2> kRolloverGroup = {"Key Std Mode", "Key Game Mode"};
inline constexpr std::array<std::string_view, 2> kLightModeGroup = {"LightEffect", "LightEffect UserMode"};
inline constexpr std::array<std::string_view, 2> kGameModeGroup = {"G Mode On", "G Mode Off"};
inline constexpr std::array<std::string_view, 9> kBasicColourButtons = {
    "Basic Color1", "Basic Color2", "Basic Color3", "Basic Color4", "Basic Color5",
    "Basic Color6", "Basic Color7", "Basic Color8", "Basic Color9",
};
inline constexpr std::array<std::string_view, 9> kSideColourButtons = {
    "Side Basic Color1", "Side Basic Color2", "Side Basic Color3", "Side Basic Color4", "Side Basic Color5",
    "Side Basic Color6", "Side Basic Color7", "Side Basic Color8", "Side Basic Color9",
};

// A slider of a page and its range; reversed: the maximum lies at the left.
struct SliderElement
{
    std::string_view name;
    int maximum;
    bool reversed = false;
};
// The repeat delay's smallest value is the shortest delay: it lies at "fast", on the right, as the speed's largest.
inline constexpr std::array<SliderElement, 2> kPerformanceSliders = {{{"Repeat Delay", 3, true}, {"Repeat Speed", 31}}};
inline constexpr std::array<SliderElement, 4> kBacklightSliders = {{
    {"Brightness", device::kMaxBrightness},
    {"Speed", device::kMaxEffectSpeed},
    {"Side Brightness", 4},
    {"Side Speed", 4},
}};

// The controls of the speed setting, and of each side-light setting, enabled together.
inline constexpr std::array<std::string_view, 4> kSpeedControls = {"Speed", "Speed Caption", "Speed Slow Caption",
                                                                   "Speed Fast Caption"};
inline constexpr std::array<std::string_view, 2> kSideBrightnessControls = {"Side Brightness",
                                                                            "Side Brightness Caption"};
inline constexpr std::array<std::string_view, 2> kSideSpeedControls = {"Side Speed", "Side Speed Caption"};

// The colour bars and number fields of red, green and blue.
inline constexpr std::array<std::string_view, 3> kColourBars = {"Color Preview R", "Color Preview G",
                                                                "Color Preview B"};
inline constexpr std::array<std::string_view, 3> kColourFields = {"Color Preview Edit R", "Color Preview Edit G",
                                                                  "Color Preview Edit B"};
inline constexpr std::array<std::string_view, 3> kColourBarCaptions = {
    "Color Preview R Caption", "Color Preview G Caption", "Color Preview B Caption"};

// Where the run-time controls and the keyboard picture go.
inline constexpr std::string_view kRepeatTestPlace = "Repeat Delay Test";
inline constexpr std::string_view kKeyPanelPlace = "BlColorPanel";
inline constexpr std::string_view kKeyTrackPlace = "Color Select Panel";
inline constexpr std::string_view kSidePanelPlace = "SideColorPanel";
inline constexpr std::string_view kSideTrackPlace = "Color Select Panel1";
inline constexpr std::string_view kPicturePlace = "Keyboard Pos";

// The drop-downs.
inline constexpr std::string_view kEffectDropDown = "Backlight Effect";
inline constexpr std::string_view kUserMapDropDown = "Backlight Effect UserMode";
inline constexpr std::string_view kSideEffectDropDown = "Side Backlight Effect";

constexpr std::span<const CaptionElement> CaptionsOf(Page page)
{
    switch (page) {
    case Page::Performance:
        return kPerformanceCaptions;
    case Page::Backlight:
        return kBacklightCaptions;
    case Page::Assignment:
        return kAssignmentCaptions;
    }
    return {};
}

} // namespace pages
