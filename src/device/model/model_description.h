#pragma once

#include "device/firmware_image.h"
#include "device/keyboard_layout.h"
#include "device/model_table.h"
#include "device/protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace device {

// A key-map value (matrix code + 1) whose painting in user mode sets a bit of the live flags sent with
// the end of a live update.
struct LiveFlagKey
{
    std::uint8_t keyMapValue;
    std::uint8_t bit;
};

// Everything in which the keyboard models of the line differ beyond their identity and protocol sizes
// (model table entry): names and files, firmware range, the physical layout, how the keyboard picture is painted,
// the factory settings. The model code and the software keyboards are written once and take one of these as data.
struct ModelDescription
{
    const ModelEntry* entry;
    std::string_view skinFolder;       // sub-folder of the skins folder holding the model's pages
    std::string_view deviceImagePath;  // relative to the skins folder
    std::string_view settingsFileName; // "config_NFW.ini"
    std::string_view profileFileStem;  // "Default"
    std::string_view profileExtension; // ".NFW"
    std::string_view profileFileTitle;
    // A keyboard leaves the factory with the oldest firmware the program supports.
    std::uint16_t minFirmwareVersion;
    std::uint16_t maxFirmwareVersion;
    const FirmwareModel* firmware;
    // Keys, matrix and where each key sits: the keyboard picture and the software keyboard's key map.
    const PhysicalLayout& (*physicalLayout)();

    // Picture element painted with indicator byte i of the LED snapshot; empty when the byte is not shown.
    std::array<std::string_view, protocol::kIndicatorCount> indicatorElements;
    // Opacity of key cells by brightness 0..4 (4 and above), of side lights by side brightness 0..3 (3 and up).
    std::array<int, 5> keyOpacity;
    std::array<int, 4> sideOpacity;

    std::span<const LiveFlagKey> liveFlagKeys;
    // Effect codes in the order of the key effect menu.
    std::array<std::uint8_t, 18> effectMenuOrder;

    // The brightness a keyboard and a factory profile start with, the keyboard's brightest step; and the matrix
    // codes a factory profile lights in the first paint colour on colour map 0.
    std::uint8_t factoryBrightness;
    std::span<const std::uint8_t> factoryMap0MatrixCodes;

    // The model reads the keyboard back after discarding live edits; detaching stops the LED preview.
    bool rereadAfterDiscard;
    bool detachStopsPreview;

    constexpr const protocol::ModelProtocol& Protocol() const { return *entry->protocol; }
};

} // namespace device
