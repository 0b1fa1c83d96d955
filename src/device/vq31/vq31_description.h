#pragma once

#include "device/model/model_description.h"
#include "device/vq31/layout.h"

#include <array>
#include <cstdint>

namespace device {

// Keys whose painting sets a bit of the live flags: two on this keyboard.
inline constexpr std::array<LiveFlagKey, 2> kVq31LiveFlagKeys = {{{5, 0x02}, {2, 0x08}}};

// The VQ31 ("Q2"): tenkeyless, no side lights. It reads the keyboard back after discarding live edits, and its
// picture preview keeps running over a detach (it shows nothing without a description).
inline constexpr ModelDescription kVq31Description{
    .entry = &ModelOf(ModelKind::Vq31),
    .skinFolder = "Q2",
    .deviceImagePath = "Q2/Device_Image.bmp",
    .settingsFileName = "config_Q2.ini",
    .profileFileStem = "Default",
    .profileExtension = ".Q2",
    .profileFileTitle = "Q2 Profile",
    .minFirmwareVersion = 3,
    .maxFirmwareVersion = 153,
    .firmware = &kVq31Firmware,
    .physicalLayout = Vq31Layout,
    .indicatorElements = {"STATE_LED_CAPS_LOCK", "STATE_LED_WIN_LOCK", "", "STATE_LED_BTL", ""},
    .keyOpacity = {0, 45, 70, 95, 120},
    .sideOpacity = {0, 0, 0, 0},
    .liveFlagKeys = kVq31LiveFlagKeys,
    .effectMenuOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
    .factoryBrightness = 4,
    .factoryMap0MatrixCodes = {},
    .rereadAfterDiscard = true,
    .detachStopsPreview = false,
};

} // namespace device
