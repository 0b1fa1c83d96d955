#pragma once

#include "core/bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class ListenResult
{
    Listening,
    PortInUse, // another program holds the port
    Failed,
};

// A TCP server that takes connections from this machine only: it listens on 127.0.0.1 and ::1 (where the
// system has IPv6), never on another address. Its connections carry bytes both ways; events come on the GUI
// thread.
class LoopbackServer
{
public:
    using Connection = std::uint64_t;

    virtual ~LoopbackServer() = default;

    // Stops listening first when it was; port 0 takes a free port. why receives the system's reason.
    [[nodiscard]] virtual ListenResult Listen(std::uint16_t port, std::string& why) = 0;
    // Stops listening and closes every connection (without telling onClosed).
    virtual void Stop() = 0;
    virtual bool IsListening() const = 0;
    // The port listened on, 0 when not listening.
    virtual std::uint16_t Port() const = 0;
    virtual void Send(Connection connection, core::Bytes bytes) = 0;
    // Closes a connection; onClosed follows from the event loop.
    virtual void Close(Connection connection) = 0;
    virtual std::size_t ConnectionCount() const = 0;

    // A new connection and the address it comes from ("127.0.0.1:41230").
    std::function<void(Connection, const std::string& peer)> onConnected;
    std::function<void(Connection, core::Bytes)> onData;
    std::function<void(Connection)> onClosed;
};

} // namespace platform
