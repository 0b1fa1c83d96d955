/*
 * Turns a physical layout into the key map a keyboard reports.
 */
#include "device/keyboard_layout.h"

namespace device {

std::array<std::uint8_t, protocol::kKeyMapLength> KeyMapOf(const PhysicalLayout& layout)
{
    std::array<std::uint8_t, protocol::kKeyMapLength> map{};
    for (const PhysicalKey& key : layout.keys) {
        // Ids outside the map and matrix codes outside 0..253 leave their byte 0, so every stored
        // value lies in 1..254.
        if (key.keyId >= 0 && static_cast<std::size_t>(key.keyId) < map.size() && key.matrixCode >= 0 &&
            key.matrixCode < 254) {
            map[static_cast<std::size_t>(key.keyId)] = static_cast<std::uint8_t>(key.matrixCode + 1);
        }
    }
    return map;
}

} // namespace device
