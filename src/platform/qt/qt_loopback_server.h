#pragma once

#include "platform/loopback_server.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <vector>

namespace platform {

// LoopbackServer over Qt's TCP server: one listening socket on 127.0.0.1 and, where the system has IPv6, one
// on ::1. At most kMaxConnections clients at once; further ones are closed as they come.
class QtLoopbackServer final : public LoopbackServer
{
public:
    static constexpr std::size_t kMaxConnections = 16;

    QtLoopbackServer() = default;
    ~QtLoopbackServer() override;
    QtLoopbackServer(const QtLoopbackServer&) = delete;
    QtLoopbackServer& operator=(const QtLoopbackServer&) = delete;

    [[nodiscard]] ListenResult Listen(std::uint16_t port, std::string& why) override;
    void Stop() override;
    bool IsListening() const override { return !listeners_.empty(); }
    std::uint16_t Port() const override;
    void Send(Connection connection, core::Bytes bytes) override;
    void Close(Connection connection) override;
    std::size_t ConnectionCount() const override { return sockets_.size(); }

private:
    void Accept(QTcpServer& listener);

    std::vector<std::unique_ptr<QTcpServer>> listeners_;
    std::map<Connection, QTcpSocket*> sockets_;
    Connection next_ = 1;
};

} // namespace platform
