#pragma once

#include "core/bitmap24.h"

namespace app::caption_colour {

// The colours the main window writes its captions in (0x00BBGGRR).
inline constexpr core::Colour kGrey = 0x808080;
inline constexpr core::Colour kSilver = 0xC0C0C0;
inline constexpr core::Colour kWhite = 0xFFFFFF;
inline constexpr core::Colour kDarkGrey = 0x4B4B4B;
inline constexpr core::Colour kBlue = 0xE27203;
inline constexpr core::Colour kYellow = 0x00FFFF;
inline constexpr core::Colour kRed = 0x0000FF;

} // namespace app::caption_colour
