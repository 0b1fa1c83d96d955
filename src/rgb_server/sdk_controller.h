#pragma once

#include "rgb_server/sdk_packet.h"
#include "rgb_server/sdk_protocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rgb {

// A colour as the protocol carries it: red in the low byte, then green and blue (as core::Colour).
using SdkColour = std::uint32_t;

struct ModeInfo
{
    std::string name;
    std::int32_t value = 0;
    std::uint32_t flags = 0;
    std::uint32_t speedMin = 0;
    std::uint32_t speedMax = 0;
    std::uint32_t brightnessMin = 0; // protocol 3 and above
    std::uint32_t brightnessMax = 0;
    std::uint32_t coloursMin = 0;
    std::uint32_t coloursMax = 0;
    std::uint32_t speed = 0;
    std::optional<std::uint32_t> brightness; // none from clients below protocol 3
    std::uint32_t direction = 0;
    ColourMode colourMode = ColourMode::None;
    std::vector<SdkColour> colours;
};

struct ZoneInfo
{
    std::string name;
    ZoneType type = ZoneType::Single;
    std::uint32_t ledCount = 0;
    // Matrix zones: LED index of each cell, row by row, kNoLed where no LED sits.
    std::uint32_t matrixHeight = 0;
    std::uint32_t matrixWidth = 0;
    std::vector<std::uint32_t> matrix;
};

struct LedInfo
{
    std::string name;
    std::uint32_t value = 0;
};

// What a client learns of one controller.
struct ControllerInfo
{
    std::int32_t type = kDeviceTypeKeyboard;
    std::string name;
    std::string vendor;
    std::string description;
    std::string version;
    std::string serial;
    std::string location;
    std::int32_t activeMode = 0;
    std::vector<ModeInfo> modes;
    std::vector<ZoneInfo> zones;
    std::vector<LedInfo> leds;
    std::vector<SdkColour> colours;
};

// The controller data block of a protocol version, its total size first.
std::vector<std::uint8_t> EncodeController(const ControllerInfo& controller, std::uint32_t protocol);
void EncodeMode(PacketWriter& out, const ModeInfo& mode, std::uint32_t protocol);
// A mode as a client sends it back; empty when the body is too short for what it announces.
std::optional<ModeInfo> DecodeMode(PacketReader& in, std::uint32_t protocol);

} // namespace rgb
