#pragma once

#include "device/protocol.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace device {

// A rectangle on the keyboard picture, in key units (one unit is the width of a letter key).
struct KeyRect
{
    float x;
    float y;
    float width;
    float height;
};

// One key of a keyboard as built: its key id, its matrix code and where it sits.
struct PhysicalKey
{
    int keyId;
    int matrixCode;
    KeyRect rect;
};

// The physical layout of one model. The keyboard picture is drawn from it, and the software keyboard
// answers its key map from it.
struct PhysicalLayout
{
    int rows;
    int columns;
    std::span<const PhysicalKey> keys;
};

// The key map the keyboard reports: byte k is key id k's matrix code plus one, 0 for keys it lacks.
std::array<std::uint8_t, protocol::kKeyMapLength> KeyMapOf(const PhysicalLayout& layout);

} // namespace device
