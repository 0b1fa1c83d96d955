#pragma once

// Reads a controller data block back as a client does, field by field for the protocol version it was asked
// in, so that a field written in the wrong place or for the wrong version shows as a wrong value or as bytes
// left over.

#include "rgb_server/sdk_controller.h"
#include "rgb_server/sdk_packet.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fwtest {

// The block as read, in the server's own description types (only their holders are shared).
struct ReadController
{
    std::uint32_t dataSize = 0;
    rgb::ControllerInfo info;
    bool failed = false;
    std::size_t left = 0;
};

inline ReadController ReadControllerBlock(core::Bytes block, std::uint32_t protocol)
{
    rgb::PacketReader in(block);
    ReadController read;
    rgb::ControllerInfo& c = read.info;
    read.dataSize = in.U32();
    c.type = in.I32();
    c.name = in.Text();
    if (protocol >= 1) {
        c.vendor = in.Text();
    }
    c.description = in.Text();
    c.version = in.Text();
    c.serial = in.Text();
    c.location = in.Text();
    const std::uint16_t modes = in.U16();
    c.activeMode = in.I32();
    for (std::uint16_t i = 0; i < modes && !in.Failed(); ++i) {
        rgb::ModeInfo mode;
        mode.name = in.Text();
        mode.value = in.I32();
        mode.flags = in.U32();
        mode.speedMin = in.U32();
        mode.speedMax = in.U32();
        if (protocol >= 3) {
            mode.brightnessMin = in.U32();
            mode.brightnessMax = in.U32();
        }
        mode.coloursMin = in.U32();
        mode.coloursMax = in.U32();
        mode.speed = in.U32();
        if (protocol >= 3) {
            mode.brightness = in.U32();
        }
        mode.direction = in.U32();
        mode.colourMode = static_cast<rgb::ColourMode>(in.U32());
        const std::uint16_t colours = in.U16();
        for (std::uint16_t j = 0; j < colours && !in.Failed(); ++j) {
            mode.colours.push_back(in.U32());
        }
        c.modes.push_back(mode);
    }
    const std::uint16_t zones = in.U16();
    for (std::uint16_t i = 0; i < zones && !in.Failed(); ++i) {
        rgb::ZoneInfo zone;
        zone.name = in.Text();
        zone.type = static_cast<rgb::ZoneType>(in.I32());
        EXPECT_EQ(in.U32(), in.U32()) << "a zone of a keyboard cannot be resized";
        zone.ledCount = in.U32();
        const std::uint16_t matrixLength = in.U16();
        if (matrixLength > 0) {
            zone.matrixHeight = in.U32();
            zone.matrixWidth = in.U32();
            for (std::uint32_t j = 0; j < (matrixLength - 8u) / 4u && !in.Failed(); ++j) {
                zone.matrix.push_back(in.U32());
            }
        }
        if (protocol >= 4) {
            EXPECT_EQ(in.U16(), 0u) << "segments";
        }
        c.zones.push_back(zone);
    }
    const std::uint16_t leds = in.U16();
    for (std::uint16_t i = 0; i < leds && !in.Failed(); ++i) {
        rgb::LedInfo led;
        led.name = in.Text();
        led.value = in.U32();
        c.leds.push_back(led);
    }
    const std::uint16_t colours = in.U16();
    for (std::uint16_t i = 0; i < colours && !in.Failed(); ++i) {
        c.colours.push_back(in.U32());
    }
    read.failed = in.Failed();
    read.left = in.Left();
    return read;
}

} // namespace fwtest
