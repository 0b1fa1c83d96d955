/*
 * Turns a client's byte stream into packets and serves each one against an SdkHost. Receive gives
 * the bytes to the PacketStream and passes each complete packet, in order, to Handle. Handle sends
 * answers through Reply and the Send callback. Commands first resolve their controller with
 * ControllerOf, then go to the Update helpers, which check sizes before indices. Between packets
 * the session keeps only the agreed protocol version and the client's name; protocol_ stays 0
 * until a version request arrives, and it gates DeviceListChanged and mode decoding.
 */
#include "rgb_server/sdk_session.h"

#include "core/log.h"
#include "core/text.h"

#include <algorithm>

namespace rgb {

namespace {

// Used only to word log lines; ids without a case here, unknown ones included, show as their
// number, so 9999 gives "packet 9999".
std::string NameOf(std::uint32_t id)
{
    switch (static_cast<PacketId>(id)) {
    case PacketId::ResizeZone:
        return "resize zone";
    case PacketId::SaveProfile:
        return "save profile";
    case PacketId::LoadProfile:
        return "load profile";
    case PacketId::DeleteProfile:
        return "delete profile";
    default:
        return "packet " + std::to_string(id);
    }
}

// The colours of a body from offset on; empty when they do not fit it.
std::optional<std::vector<SdkColour>> ColoursAt(core::Bytes data, std::size_t offset, std::size_t count)
{
    // Callers pass counts read from 16-bit fields, so the product stays small, and the check runs
    // before the vector is sized, so a count the body cannot hold allocates nothing.
    if (!core::FitsIn(data.size(), offset, count * body::kColourSize)) {
        return std::nullopt;
    }
    std::vector<SdkColour> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        colours[i] = core::ReadU32(data, offset + i * body::kColourSize);
    }
    return colours;
}

std::size_t LedCount(const std::vector<std::uint32_t>& zones)
{
    // Totals the zone sizes: zones {10, 20, 5} give 35, the range 0..34 the update commands are
    // checked against.
    std::size_t leds = 0;
    for (const std::uint32_t zone : zones) {
        leds += zone;
    }
    return leds;
}

} // namespace

SdkSession::SdkSession(SdkHost& host, Send send, std::string peer)
    : host_(host), send_(std::move(send)), peer_(std::move(peer))
{}

bool SdkSession::Receive(core::Bytes bytes)
{
    std::vector<Packet> packets;
    const bool intact = stream_.Take(bytes, packets);
    // Packets taken before a break in the stream are still handled before false is returned; once
    // one packet is malformed, the packets after it in the same call are dropped unhandled.
    for (const Packet& packet : packets) {
        if (!Handle(packet)) {
            core::Log(core::LogCategory::Rgb, "client " + peer_ + " sent a malformed " + NameOf(packet.id) + " (" +
                                                  std::to_string(packet.data.size()) +
                                                  " bytes): the connection is closed");
            return false;
        }
    }
    if (!intact) {
        core::Log(core::LogCategory::Rgb, "client " + peer_ + " sent something that is no packet of the protocol: " +
                                              "the connection is closed");
    }
    return intact;
}

void SdkSession::DeviceListChanged()
{
    // protocol_ is 0 until the client sends a version request, so a client that never asks gets no
    // notice.
    if (protocol_ >= 1) {
        Reply(0, PacketId::DeviceListUpdated, {});
    }
}

void SdkSession::Reply(std::uint32_t device, PacketId id, core::Bytes data)
{
    send_(MakePacket(device, id, data));
}

void SdkSession::Ignore(const Packet& packet, const std::string& why) const
{
    core::Log(core::LogCategory::Rgb, "client " + peer_ + ": " + NameOf(packet.id) + " for controller " +
                                          std::to_string(packet.device) + " ignored: " + why);
}

std::optional<std::size_t> SdkSession::ControllerOf(const Packet& packet) const
{
    // The index is checked against the count when the packet is handled, so a controller that has
    // gone since the client read the list is ignored, and the packet still counts as well formed.
    if (packet.device >= host_.ControllerCount()) {
        Ignore(packet, "there are " + std::to_string(host_.ControllerCount()) + " controllers");
        return std::nullopt;
    }
    return packet.device;
}

// Returns false only when a body cannot be read as its packet says; unknown ids and out-of-range
// indices return true after a log line.
bool SdkSession::Handle(const Packet& packet)
{
    PacketReader in(packet.data);
    switch (static_cast<PacketId>(packet.id)) {
    case PacketId::RequestControllerCount: {
        PacketWriter out;
        out.U32(static_cast<std::uint32_t>(host_.ControllerCount()));
        Reply(0, PacketId::RequestControllerCount, out.Take());
        return true;
    }
    case PacketId::RequestControllerData: {
        // Protocol 0 clients send nothing; later ones the version they want the block in.
        const std::uint32_t asked = packet.data.empty() ? 0 : in.U32();
        if (in.Failed()) {
            return false;
        }
        // Encoded at the version this request names, capped at kHighestProtocol, whatever
        // protocol_ was agreed earlier.
        if (const auto controller = ControllerOf(packet)) {
            Reply(packet.device, PacketId::RequestControllerData,
                  EncodeController(host_.Describe(*controller), std::min(asked, kHighestProtocol)));
        }
        return true;
    }
    case PacketId::RequestProtocolVersion: {
        const std::uint32_t theirs = packet.data.empty() ? 0 : in.U32();
        if (in.Failed()) {
            return false;
        }
        // The reply carries our highest version, not the agreed one; the session keeps the lower
        // of the two, so an empty body or an offer of 0 leaves protocol_ at 0.
        protocol_ = std::min(theirs, kHighestProtocol);
        PacketWriter out;
        out.U32(kHighestProtocol);
        Reply(0, PacketId::RequestProtocolVersion, out.Take());
        return true;
    }
    case PacketId::SetClientName: {
        // The name ends at the first zero byte or after kMaxClientName bytes, whichever comes
        // first; an empty body gives an empty name.
        const auto end = std::find(packet.data.begin(), packet.data.end(), std::uint8_t{0});
        const std::string name(
            packet.data.begin(),
            packet.data.begin() +
                std::min<std::ptrdiff_t>(end - packet.data.begin(), static_cast<std::ptrdiff_t>(kMaxClientName)));
        clientName_ = core::PrintableText(name);
        core::Log(core::LogCategory::Rgb, "client " + peer_ + " is \"" + clientName_ + "\"");
        return true;
    }
    case PacketId::RequestProfileList: {
        // Profiles belong to the program's own profile switching: a client sees none.
        PacketWriter out;
        out.U32(0);
        out.U16(0);
        out.PatchSize(0);
        Reply(0, PacketId::RequestProfileList, out.Take());
        return true;
    }
    case PacketId::SaveProfile:
    case PacketId::LoadProfile:
    case PacketId::DeleteProfile:
        Ignore(packet, "the server keeps no profiles of its own");
        return true;
    case PacketId::UpdateLeds:
        // For each controller command the index is checked before the body is read, so a malformed
        // body sent to an absent controller is only ignored and does not close the connection.
        if (const auto controller = ControllerOf(packet)) {
            return UpdateLeds(packet, *controller);
        }
        return true;
    case PacketId::UpdateZoneLeds:
        if (const auto controller = ControllerOf(packet)) {
            return UpdateZoneLeds(packet, *controller);
        }
        return true;
    case PacketId::UpdateSingleLed:
        if (const auto controller = ControllerOf(packet)) {
            return UpdateSingleLed(packet, *controller);
        }
        return true;
    case PacketId::SetCustomMode:
        if (const auto controller = ControllerOf(packet)) {
            host_.SetCustomMode(*controller);
        }
        return true;
    case PacketId::UpdateMode:
    case PacketId::SaveMode:
        if (const auto controller = ControllerOf(packet)) {
            return UpdateMode(packet, *controller, static_cast<PacketId>(packet.id) == PacketId::SaveMode);
        }
        return true;
    case PacketId::ResizeZone:
        Ignore(packet, "the zones of a keyboard have fixed sizes");
        return true;
    default:
        Ignore(packet, "not spoken by this server");
        return true;
    }
}

bool SdkSession::UpdateLeds(const Packet& packet, std::size_t controller)
{
    if (packet.data.size() < body::kLedsColoursOffset) {
        return false;
    }
    const std::size_t count = core::ReadU16(packet.data, body::kLedsCountOffset);
    const auto colours = ColoursAt(packet.data, body::kLedsColoursOffset, count);
    if (!colours) {
        return false;
    }
    const std::size_t leds = LedCount(host_.Zones(controller));
    // Fewer colours than LEDs set only the first ones from LED 0: with zones {10, 20}, 12 colours
    // set LEDs 0..11, while 31 colours are ignored.
    if (count > leds) {
        Ignore(packet, std::to_string(count) + " colours for " + std::to_string(leds) + " LEDs");
        return true;
    }
    host_.SetColours(controller, 0, *colours);
    return true;
}

bool SdkSession::UpdateZoneLeds(const Packet& packet, std::size_t controller)
{
    if (packet.data.size() < body::kZoneColoursOffset) {
        return false;
    }
    const std::uint32_t zone = core::ReadU32(packet.data, body::kZoneIndexOffset);
    const std::size_t count = core::ReadU16(packet.data, body::kZoneCountOffset);
    const auto colours = ColoursAt(packet.data, body::kZoneColoursOffset, count);
    // The body is checked before the zone, so a short body closes the connection even where the
    // zone would have been ignored.
    if (!colours) {
        return false;
    }
    const std::vector<std::uint32_t> zones = host_.Zones(controller);
    if (zone >= zones.size()) {
        Ignore(packet, "there is no zone " + std::to_string(zone));
        return true;
    }
    if (count > zones[zone]) {
        Ignore(packet, std::to_string(count) + " colours for the " + std::to_string(zones[zone]) + " LEDs of zone " +
                           std::to_string(zone));
        return true;
    }
    // The zone's first LED is the total of the zones before it: zones {10, 20, 5} and zone 2 give
    // first 30, so its colours land on LEDs 30..34 at most.
    std::size_t first = 0;
    for (std::size_t i = 0; i < zone; ++i) {
        first += zones[i];
    }
    host_.SetColours(controller, first, *colours);
    return true;
}

bool SdkSession::UpdateSingleLed(const Packet& packet, std::size_t controller)
{
    if (packet.data.size() < body::kSingleLedSize) {
        return false;
    }
    // Read as unsigned and taken as signed, so 0xFFFFFFFF becomes -1 and fails the led < 0 test.
    const std::int32_t led = static_cast<std::int32_t>(core::ReadU32(packet.data, body::kSingleLedIndexOffset));
    const SdkColour colour = core::ReadU32(packet.data, body::kSingleLedColourOffset);
    const std::size_t leds = LedCount(host_.Zones(controller));
    if (led < 0 || static_cast<std::size_t>(led) >= leds) {
        Ignore(packet, "there is no LED " + std::to_string(led));
        return true;
    }
    host_.SetColours(controller, static_cast<std::size_t>(led), std::span(&colour, 1));
    return true;
}

bool SdkSession::UpdateMode(const Packet& packet, std::size_t controller, bool save)
{
    // The mode data after the index is laid out according to the agreed protocol_, which
    // DecodeMode is given. It is decoded before the index check, so a body it rejects closes the
    // connection even for a mode that does not exist.
    PacketReader in(packet.data, body::kModeIndexOffset);
    const std::int32_t mode = in.I32();
    const std::optional<ModeInfo> info = DecodeMode(in, protocol_);
    if (!info) {
        return false;
    }
    // Negative indices are rejected before the cast to size_t, which would turn -1 into a huge
    // index.
    if (mode < 0 || static_cast<std::size_t>(mode) >= host_.ModeCount(controller)) {
        Ignore(packet, "there is no mode " + std::to_string(mode));
        return true;
    }
    host_.SetMode(controller, static_cast<std::size_t>(mode), *info, save);
    return true;
}

} // namespace rgb
