/*
 * Turns a raw LED snapshot into the list of painted picture elements in three passes: keys, then
 * indicators, then side lights. Each pass reads its own region of the snapshot and checks the
 * snapshot's length on its own, so a short snapshot drops only the regions it cannot reach.
 */
#include "device/model/led_picture.h"

#include "device/key_tables.h"
#include "device/model/lighting.h"

namespace device {

LedPicture BuildLedPicture(const ModelDescription& model, int rows, int columns, core::Bytes keyMap,
                           core::Bytes snapshot, int brightness, int sideBrightness)
{
    LedPicture picture;
    if (rows <= 0 || columns <= 0) {
        return picture;
    }
    // Size of one colour plane: red starts at 0, green at plane and blue at 2 * plane. For 6 rows
    // and 21 columns, plane is 126 and the blue plane ends at 378.
    const std::size_t plane = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    const KeyboardMatrix matrix{rows, columns, keyMap};
    const int keyOpacity = KeyCellOpacity(model, brightness);
    if (snapshot.size() >= 3 * plane) {
        // Key ids without a matrix position in the key map are skipped, so only keys present on
        // the attached keyboard are painted.
        for (int keyId = 0; keyId < kKeyIdCount; ++keyId) {
            const auto position = MatrixOf(matrix, keyId);
            if (!position) {
                continue;
            }
            const auto cell = static_cast<std::size_t>(SnapshotPositionOf(position->row, position->column, columns));
            picture.push_back({std::string(KeyIdName(keyId)),
                               core::MakeColour(snapshot[cell], snapshot[plane + cell], snapshot[2 * plane + cell]),
                               keyOpacity});
        }
    }

    // Indicator byte i sits right after the blue plane, and any nonzero byte counts as lit.
    const std::size_t trailer = 3 * plane;
    for (std::size_t i = 0; i < model.indicatorElements.size(); ++i) {
        if (model.indicatorElements[i].empty() || !core::FitsIn(snapshot.size(), trailer + i, 1)) {
            continue;
        }
        const bool lit = snapshot[trailer + i] != 0;
        picture.push_back({std::string(model.indicatorElements[i]), lit ? kIndicatorLitColour : 0, kIndicatorOpacity});
    }

    const std::size_t lights = model.Protocol().sideLightCount;
    // The side lights start after all kIndicatorCount indicator bytes, shown or not. They are
    // stored as three planes of lights bytes each.
    const std::size_t sides = trailer + protocol::kIndicatorCount;
    if (lights > 0 && core::FitsIn(snapshot.size(), sides, 3 * lights)) {
        const int sideOpacity = SideLightOpacity(model, sideBrightness);
        for (std::size_t light = 0; light < lights; ++light) {
            const core::Colour colour = core::MakeColour(snapshot[sides + light], snapshot[sides + lights + light],
                                                         snapshot[sides + 2 * lights + light]);
            // Each light's colour is repeated on all kSideLightParts elements, and lights are
            // numbered from 1.
            for (int part = 0; part < kSideLightParts; ++part) {
                picture.push_back({SideLightElementName(static_cast<int>(light) + 1, part), colour, sideOpacity});
            }
        }
    }
    return picture;
}

} // namespace device
