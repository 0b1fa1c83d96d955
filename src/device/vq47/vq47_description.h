/*
 * Describes the VQ47 to the shared keyboard model: skin and file names, firmware range, indicator
 * elements, opacity steps, effect menu order and factory defaults. The defaults include sixteen
 * matrix codes lit red on colour map 0. Unlike the VQ31, it does not read the keyboard back after
 * discarding, and it stops the preview on detach.
 */
#pragma once

#include "device/model/model_description.h"
#include "device/vq47/layout.h"

#include <array>
#include <cstdint>

namespace device {

// Each pair is a key and the live-flag bit its painting sets; this board has three such keys, one
// more than the VQ31.
inline constexpr std::array<LiveFlagKey, 3> kVq47LiveFlagKeys = {{{89, 0x01}, {5, 0x02}, {2, 0x08}}};

// Lit red on colour map 0 of a factory profile.
inline constexpr std::array<std::uint8_t, 16> kVq47FactoryLitKeys = {
    0x0E, 0x0F, 0x14, 0x1C, 0x1D, 0x25, 0x26, 0x0C, 0x0D, 0x13, 0x1A, 0x3C, 0x0A, 0x0B, 0x12, 0x18,
};

// The VQ47: full size, sixteen side lights.
inline constexpr ModelDescription kVq47Description{
    .entry = &ModelOf(ModelKind::Vq47),
    .skinFolder = "Norvaltide Fenwarde",
    .deviceImagePath = "Norvaltide Fenwarde/Device_Image.bmp",
    .settingsFileName = "config_NFW.ini",
    .profileFileStem = "Default",
    .profileExtension = ".NFW",
    .profileFileTitle = "Norvaltide Fenwarde Profile",
    .minFirmwareVersion = 1,
    .maxFirmwareVersion = 153,
    .firmware = &kVq47Firmware,
    .physicalLayout = Vq47Layout,
    .indicatorElements = {"STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK", "STATE_LED_SCROLL_LOCK", "STATE_LED_WIN_LOCK",
                          "STATE_LED_BTL"},
    .keyOpacity = {0, 60, 80, 100, 120},
    .sideOpacity = {60, 80, 100, 120},
    .liveFlagKeys = kVq47LiveFlagKeys,
    .effectMenuOrder = {5, 6, 12, 8, 7, 10, 11, 9, 13, 14, 15, 16, 17, 0, 1, 2, 3, 4},
    .factoryBrightness = 5,
    .factoryMap0MatrixCodes = kVq47FactoryLitKeys,
    .rereadAfterDiscard = false,
    .detachStopsPreview = true,
};

} // namespace device
