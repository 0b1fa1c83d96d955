#pragma once

#include "core/bitmap24.h"
#include "core/bytes.h"
#include "device/model/model_description.h"

#include <string>
#include <vector>

namespace device {

// One element of the keyboard picture painted from the keyboard's LED snapshot.
struct LedPaint
{
    std::string element;
    core::Colour colour = 0;
    int opacity = 0;

    bool operator==(const LedPaint&) const = default;
};
using LedPicture = std::vector<LedPaint>;

// Lit indicators show light blue, unlit ones black, always at this opacity.
inline constexpr core::Colour kIndicatorLitColour = core::MakeColour(0xA6, 0xCA, 0xF0);
inline constexpr int kIndicatorOpacity = 120;

// What the keyboard picture shows for an LED snapshot (feature 19: red, green and blue planes of rows x
// columns, then the indicator bytes and the side lights): every key whose key-map entry gives a matrix
// position in the colour of its cell at the brightness's opacity, the indicators, and the four elements
// of each side light at the side brightness's opacity. A snapshot shorter than the geometry asks gives
// nothing for what it lacks.
LedPicture BuildLedPicture(const ModelDescription& model, int rows, int columns, core::Bytes keyMap,
                           core::Bytes snapshot, int brightness, int sideBrightness);

} // namespace device
