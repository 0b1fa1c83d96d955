#pragma once

#include "rgb_server/sdk_controller.h"
#include "rgb_server/sdk_packet.h"

#include "core/bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rgb {

// What the server's clients reach: the controllers by index. Indices come from clients and are checked by the
// session against ControllerCount() and Zones() first; an answer of false still means "ignored".
class SdkHost
{
public:
    virtual ~SdkHost() = default;
    virtual std::size_t ControllerCount() const = 0;
    virtual ControllerInfo Describe(std::size_t controller) const = 0;
    // LED count of each zone, in zone order; the controller's LEDs are the zones' LEDs one after the other.
    virtual std::vector<std::uint32_t> Zones(std::size_t controller) const = 0;
    virtual std::size_t ModeCount(std::size_t controller) const = 0;
    // Colours of the LEDs from first on.
    virtual void SetColours(std::size_t controller, std::size_t first, std::span<const SdkColour> colours) = 0;
    virtual void SetCustomMode(std::size_t controller) = 0;
    // save: write the profile as it then stands, as Apply does.
    virtual void SetMode(std::size_t controller, std::size_t mode, const ModeInfo& info, bool save) = 0;
};

// One client's connection: takes its bytes, answers its requests and carries out its commands. Every request is
// checked before it reaches the host: sizes against the packet, counts against sizes, indices against the
// host's counts. A packet that lies about its own contents makes Receive false, and the connection is closed;
// a request for something that is not there (a controller that went, an LED beyond the zone) is ignored with a
// log line, as is every request this server does not speak.
class SdkSession
{
public:
    using Send = std::function<void(std::vector<std::uint8_t>)>;

    SdkSession(SdkHost& host, Send send, std::string peer);

    // False when the connection must be closed.
    [[nodiscard]] bool Receive(core::Bytes bytes);
    // Tells the client that the list of controllers changed (protocol 1 and above).
    void DeviceListChanged();

    const std::string& ClientName() const { return clientName_; }
    // The version agreed with the client: 0 until it asks, then the lower of its and ours.
    std::uint32_t Protocol() const { return protocol_; }

private:
    bool Handle(const Packet& packet);
    void Reply(std::uint32_t device, PacketId id, core::Bytes data);
    void Ignore(const Packet& packet, const std::string& why) const;
    std::optional<std::size_t> ControllerOf(const Packet& packet) const;
    bool UpdateLeds(const Packet& packet, std::size_t controller);
    bool UpdateZoneLeds(const Packet& packet, std::size_t controller);
    bool UpdateSingleLed(const Packet& packet, std::size_t controller);
    bool UpdateMode(const Packet& packet, std::size_t controller, bool save);

    SdkHost& host_;
    Send send_;
    std::string peer_;
    PacketStream stream_;
    std::string clientName_;
    std::uint32_t protocol_ = 0;
};

} // namespace rgb
