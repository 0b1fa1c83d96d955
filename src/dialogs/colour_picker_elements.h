#pragma once

#include <array>
#include <string_view>

namespace dialogs {

// The colour picker's elements, as the skins of its host dialogs name them.
inline constexpr int kUserColourCount = 9;
inline constexpr std::array<std::string_view, kUserColourCount> kUserSwatches = {
    "UserDef1", "UserDef2", "UserDef3", "UserDef4", "UserDef5", "UserDef6", "UserDef7", "UserDef8", "UserDef9"};
// Red, green and blue: their sliders, value captions and the places of their edits.
inline constexpr std::array<std::string_view, 3> kComponentSliders = {"red", "green", "blue"};
inline constexpr std::array<std::string_view, 3> kComponentCaptions = {"red_caption", "green_caption", "blue_caption"};
inline constexpr std::array<std::string_view, 3> kComponentEditPlaces = {"red_edit", "green_edit", "blue_edit"};
// The standard colours: three rows of eight cells and one of five, each showing its colour in the skin.
inline constexpr int kGridCellCount = 29;
inline constexpr std::array<std::string_view, kGridCellCount> kGridCells = {
    "[0][0]", "[0][1]", "[0][2]", "[0][3]", "[0][4]", "[0][5]", "[0][6]", "[0][7]", "[1][0]", "[1][1]",
    "[1][2]", "[1][3]", "[1][4]", "[1][5]", "[1][6]", "[1][7]", "[2][0]", "[2][1]", "[2][2]", "[2][3]",
    "[2][4]", "[2][5]", "[2][6]", "[2][7]", "[3][0]", "[3][1]", "[3][2]", "[3][3]", "[3][4]"};
// The choice between the grid and the sliders with the colour panel.
inline constexpr std::string_view kStandardMode = "standard color";
inline constexpr std::string_view kCustomMode = "custom color";

} // namespace dialogs
