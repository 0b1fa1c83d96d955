#pragma once

#include "skin_layout.h"

#include <QImage>

#include <filesystem>

namespace skingen {

// The house colours: dark panels, grey text and the blue accent.
constexpr QRgb kPanel = 0xFF323232;
constexpr QRgb kAccent = 0xFF0372E2;

// The state pictures of a skin, as the skin description names them.
enum class State
{
    Normal,
    Over,
    Down,
    Disable,
    Hide,
};

QImage PaintSkin(const SkinDef& skin, State state);
// White where the window is cut away, black where it is.
QImage PaintMask(const SkinDef& skin);

// A slider thumb: a blue pointer (grey when disabled) on its transparent colour, pointing down for "up"
// pictures, up for "down", right for "left" and left for "right".
enum class ThumbSide
{
    Up,
    Down,
    Left,
    Right,
};
QImage PaintThumb(ThumbSide side, bool disabled);

// The scroll bar picture: 8 columns (up, down, vertical thumb, vertical track, left, right, horizontal
// thumb, horizontal track) by 3 rows (normal, hot, pressed) of 18 x 18 cells.
QImage PaintScrollBar();

// Writes a picture as a 24-bit BMP file.
[[nodiscard]] bool WritePicture(const QImage& picture, const std::filesystem::path& path);

} // namespace skingen
