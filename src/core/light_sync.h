#pragma once

#include "core/bitmap24.h"
#include "core/bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace core {

// One lighting setting (effect, colour, brightness, speed) that the program hands at once to every
// attached device of the kinds the user selected. The record is 48 bytes, little-endian; its file
// "lightSyncData.bin" adds a 16-bit sum.
class LightSyncRecord
{
public:
    static constexpr std::size_t kSize = 48;
    static constexpr std::size_t kEffect = 0;
    static constexpr std::size_t kMultiColour = 1;
    static constexpr std::size_t kBrightness = 2;
    static constexpr std::size_t kSpeed = 3;
    static constexpr std::size_t kDeviceMask = 4;
    static constexpr std::size_t kColour = 8;
    static constexpr std::size_t kUserColours = 12;
    static constexpr int kUserColourCount = 9;
    static_assert(kUserColours + 4 * kUserColourCount == kSize);

    // Device kinds of the mask (bit n = kind n), the same bits the models report as their category.
    enum class DeviceKind : int
    {
        Keyboard = 0,
        Mouse = 1,
        MousePad = 2,
        Headset = 3,
        Speaker = 4,
        Chassis = 5,
        Fan = 6,
        Hub = 7,
    };

    // The record a fresh installation starts with.
    LightSyncRecord();

    // A record from exactly kSize bytes; none for any other length.
    static std::optional<LightSyncRecord> FromBytes(Bytes bytes);

    std::uint8_t Effect() const { return bytes_[kEffect]; }
    void SetEffect(std::uint8_t effect) { bytes_[kEffect] = effect; }
    bool MultiColour() const { return bytes_[kMultiColour] != 0; }
    void SetMultiColour(bool on) { bytes_[kMultiColour] = on ? 1 : 0; }
    std::uint8_t Brightness() const { return bytes_[kBrightness]; }
    void SetBrightness(std::uint8_t brightness) { bytes_[kBrightness] = brightness; }
    std::uint8_t Speed() const { return bytes_[kSpeed]; }
    void SetSpeed(std::uint8_t speed) { bytes_[kSpeed] = speed; }
    std::uint32_t DeviceMask() const { return ReadU32(bytes_, kDeviceMask); }
    void SetDeviceMask(std::uint32_t mask) { WriteU32(bytes_, kDeviceMask, mask); }
    Colour MainColour() const { return ReadU32(bytes_, kColour) & 0x00FFFFFF; }
    void SetMainColour(Colour colour) { WriteU32(bytes_, kColour, colour & 0x00FFFFFF); }
    // Index 0..8; an index outside reads black and writes nothing.
    Colour UserColour(int index) const;
    void SetUserColour(int index, Colour colour);

    const std::array<std::uint8_t, kSize>& Bytes() const { return bytes_; }

    bool operator==(const LightSyncRecord& other) const = default;

private:
    std::array<std::uint8_t, kSize> bytes_{};
};

// The file: the record followed by 0x5678 plus the sum of its bytes, little-endian; exactly 50 bytes.
inline constexpr std::size_t kLightSyncFileSize = LightSyncRecord::kSize + 2;
inline constexpr std::uint16_t kLightSyncChecksumStart = 0x5678;
inline constexpr const char* kLightSyncFileName = "lightSyncData.bin";

std::array<std::uint8_t, kLightSyncFileSize> LightSyncFileBytes(const LightSyncRecord& record);

// The record of a file's bytes; none unless they are exactly 50 bytes with the right sum.
std::optional<LightSyncRecord> ParseLightSyncFile(Bytes bytes);

// Writes the record with its sum; false when the file cannot be written (the old file then stays).
[[nodiscard]] bool WriteLightSyncFile(const std::filesystem::path& path, const LightSyncRecord& record);

// The record of the file; a missing or damaged file is replaced by the default record, which is
// written back (a failed write is not reported: the record in memory still holds). A file that is there
// but cannot be read gives the default record and is left as it is.
LightSyncRecord LoadLightSyncFile(const std::filesystem::path& path);

} // namespace core
