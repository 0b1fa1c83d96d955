#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The OpenRGB SDK protocol as its public documentation describes it: packets of a 16-byte header and a body,
// every number little-endian, strings as a 16-bit length (with the terminating zero) and the characters.
namespace rgb {

inline constexpr std::uint16_t kDefaultPort = 6742;
// Versions 0 to 4 share the controller numbering by index; 5 and above change the layouts we describe.
inline constexpr std::uint32_t kHighestProtocol = 4;

namespace header {
inline constexpr std::string_view kMagic = "ORGB";
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kDeviceOffset = 4;
inline constexpr std::size_t kIdOffset = 8;
inline constexpr std::size_t kDataSizeOffset = 12;
inline constexpr std::size_t kSize = 16;
static_assert(kMagicOffset + kMagic.size() == kDeviceOffset);
static_assert(kDataSizeOffset + 4 == kSize);
} // namespace header

// The largest body taken from a client. Our largest legal packet is a mode with a handful of colours or a frame
// of a few hundred LEDs; anything near this is not a client of ours.
inline constexpr std::uint32_t kMaxDataSize = 64 * 1024;
// A client's name is kept for the log only.
inline constexpr std::size_t kMaxClientName = 128;

enum class PacketId : std::uint32_t
{
    RequestControllerCount = 0,
    RequestControllerData = 1,
    RequestProtocolVersion = 40,
    SetClientName = 50,
    DeviceListUpdated = 100,
    RequestProfileList = 150,
    SaveProfile = 151,
    LoadProfile = 152,
    DeleteProfile = 153,
    ResizeZone = 1000,
    UpdateLeds = 1050,
    UpdateZoneLeds = 1051,
    UpdateSingleLed = 1052,
    SetCustomMode = 1100,
    UpdateMode = 1101,
    SaveMode = 1102,
};

inline constexpr std::int32_t kDeviceTypeKeyboard = 5;

enum class ZoneType : std::int32_t
{
    Single = 0,
    Linear = 1,
    Matrix = 2,
};

// A matrix map cell without an LED.
inline constexpr std::uint32_t kNoLed = 0xFFFF'FFFF;

namespace mode_flag {
inline constexpr std::uint32_t kHasSpeed = 1u << 0;
inline constexpr std::uint32_t kHasBrightness = 1u << 4;
inline constexpr std::uint32_t kHasPerLedColour = 1u << 5;
inline constexpr std::uint32_t kHasModeSpecificColour = 1u << 6;
inline constexpr std::uint32_t kHasRandomColour = 1u << 7;
inline constexpr std::uint32_t kManualSave = 1u << 8;
} // namespace mode_flag

enum class ColourMode : std::uint32_t
{
    None = 0,
    PerLed = 1,
    ModeSpecific = 2,
    Random = 3,
};

// Fixed parts of the bodies a client sends.
namespace body {
inline constexpr std::size_t kDataSizeField = 4;
// Update LEDs: data size, colour count (16 bits), colours.
inline constexpr std::size_t kLedsCountOffset = 4;
inline constexpr std::size_t kLedsColoursOffset = 6;
// Update zone LEDs: data size, zone index, colour count (16 bits), colours.
inline constexpr std::size_t kZoneIndexOffset = 4;
inline constexpr std::size_t kZoneCountOffset = 8;
inline constexpr std::size_t kZoneColoursOffset = 10;
// Update single LED: LED index, colour.
inline constexpr std::size_t kSingleLedIndexOffset = 0;
inline constexpr std::size_t kSingleLedColourOffset = 4;
inline constexpr std::size_t kSingleLedSize = 8;
// Update and save mode: data size, mode index, mode description.
inline constexpr std::size_t kModeIndexOffset = 4;
inline constexpr std::size_t kModeDataOffset = 8;
inline constexpr std::size_t kColourSize = 4;
} // namespace body

} // namespace rgb
