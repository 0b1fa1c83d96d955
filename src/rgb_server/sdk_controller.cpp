/*
 * Turns controller, zone and mode descriptions into the SDK's controller data block, and reads a
 * mode back from a client. Some fields exist only from a given protocol version: vendor from 1,
 * brightness from 3 and zone segments from 4. Each is written or read only when the connection's
 * protocol reaches that version, so the layout matches what that client expects. Lists go out as a
 * 16-bit count followed by their items. EncodeController reserves a size field first and patches
 * in the finished length at the end.
 */
#include "rgb_server/sdk_controller.h"

#include <algorithm>
#include <limits>

namespace rgb {

namespace {

constexpr std::uint32_t kBrightnessSince = 3;
constexpr std::uint32_t kVendorSince = 1;
constexpr std::uint32_t kSegmentsSince = 4;

// Clamps a list length to the 16-bit count field, so 70000 becomes 65535 instead of wrapping to a
// small number.
std::uint16_t Count16(std::size_t count)
{
    return static_cast<std::uint16_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint16_t>::max()));
}

void EncodeZone(PacketWriter& out, const ZoneInfo& zone, std::uint32_t protocol)
{
    out.Text(zone.name);
    out.I32(static_cast<std::int32_t>(zone.type));
    out.U32(zone.ledCount); // smallest size
    out.U32(zone.ledCount); // largest size: the zones cannot be resized
    out.U32(zone.ledCount);
    if (zone.matrix.empty()) {
        out.U16(0);
    } else {
        // The block length counts the two 32-bit dimensions plus four bytes per cell, so a 2 by 3
        // map gives 8 + 4 * 6 = 32.
        out.U16(static_cast<std::uint16_t>(8 + 4 * zone.matrix.size()));
        // Height goes before width, and the cells follow row by row as ZoneInfo keeps them.
        out.U32(zone.matrixHeight);
        out.U32(zone.matrixWidth);
        for (const std::uint32_t cell : zone.matrix) {
            out.U32(cell);
        }
    }
    // From protocol 4 each zone carries a segment list, and an empty one is announced here.
    if (protocol >= kSegmentsSince) {
        out.U16(0);
    }
}

} // namespace

void EncodeMode(PacketWriter& out, const ModeInfo& mode, std::uint32_t protocol)
{
    out.Text(mode.name);
    out.I32(mode.value);
    out.U32(mode.flags);
    out.U32(mode.speedMin);
    out.U32(mode.speedMax);
    if (protocol >= kBrightnessSince) {
        out.U32(mode.brightnessMin);
        out.U32(mode.brightnessMax);
    }
    out.U32(mode.coloursMin);
    out.U32(mode.coloursMax);
    out.U32(mode.speed);
    if (protocol >= kBrightnessSince) {
        // A mode that has no brightness is sent with zero. This happens when the mode came from a
        // client below protocol 3.
        out.U32(mode.brightness.value_or(0));
    }
    out.U32(mode.direction);
    out.U32(static_cast<std::uint32_t>(mode.colourMode));
    out.U16(Count16(mode.colours.size()));
    // The loop writes the same clamped number of colours that the count announced, so a reader
    // never meets more colours than counted.
    for (std::size_t i = 0; i < Count16(mode.colours.size()); ++i) {
        out.U32(mode.colours[i]);
    }
}

std::optional<ModeInfo> DecodeMode(PacketReader& in, std::uint32_t protocol)
{
    ModeInfo mode;
    mode.name = in.Text();
    mode.value = in.I32();
    mode.flags = in.U32();
    mode.speedMin = in.U32();
    mode.speedMax = in.U32();
    if (protocol >= kBrightnessSince) {
        mode.brightnessMin = in.U32();
        mode.brightnessMax = in.U32();
    }
    mode.coloursMin = in.U32();
    mode.coloursMax = in.U32();
    mode.speed = in.U32();
    if (protocol >= kBrightnessSince) {
        // Below protocol 3 brightness stays empty, which lets callers tell a value that was not
        // sent from a zero.
        mode.brightness = in.U32();
    }
    mode.direction = in.U32();
    mode.colourMode = static_cast<ColourMode>(in.U32());
    const std::size_t count = in.U16();
    // The count is checked against what is left before anything is reserved for it.
    if (in.Failed() || in.Left() < count * body::kColourSize) {
        return std::nullopt;
    }
    mode.colours.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        mode.colours.push_back(in.U32());
    }
    return mode;
}

std::vector<std::uint8_t> EncodeController(const ControllerInfo& controller, std::uint32_t protocol)
{
    PacketWriter out;
    // This is a placeholder for the block's total size, overwritten by PatchSize(0) once
    // everything is written. That size includes these four bytes.
    out.U32(0);
    out.I32(controller.type);
    out.Text(controller.name);
    if (protocol >= kVendorSince) {
        out.Text(controller.vendor);
    }
    out.Text(controller.description);
    out.Text(controller.version);
    out.Text(controller.serial);
    out.Text(controller.location);
    out.U16(Count16(controller.modes.size()));
    // The active mode index sits between the mode count and the modes themselves.
    out.I32(controller.activeMode);
    for (const ModeInfo& mode : controller.modes) {
        EncodeMode(out, mode, protocol);
    }
    out.U16(Count16(controller.zones.size()));
    for (const ZoneInfo& zone : controller.zones) {
        EncodeZone(out, zone, protocol);
    }
    out.U16(Count16(controller.leds.size()));
    for (const LedInfo& led : controller.leds) {
        out.Text(led.name);
        out.U32(led.value);
    }
    out.U16(Count16(controller.colours.size()));
    for (const SdkColour colour : controller.colours) {
        out.U32(colour);
    }
    out.PatchSize(0);
    return out.Take();
}

} // namespace rgb
