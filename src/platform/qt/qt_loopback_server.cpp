/*
 * Serves loopback TCP clients: Listen opens the IPv4 listener and then an IPv6 one on the same
 * port, Accept takes each new client into sockets_ under a fresh connection number and wires its
 * read and close signals to onData and onClosed, and Send and Close reach a client by that number.
 * Stop drops every client and listener, and runs before each Listen and on destruction.
 */
#include "platform/qt/qt_loopback_server.h"

#include "core/log.h"

namespace platform {

QtLoopbackServer::~QtLoopbackServer()
{
    Stop();
}

ListenResult QtLoopbackServer::Listen(std::uint16_t port, std::string& why)
{
    // Listening again first drops the previous listeners and clients.
    Stop();
    auto v4 = std::make_unique<QTcpServer>();
    if (!v4->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        why = v4->errorString().toStdString();
        return v4->serverError() == QAbstractSocket::AddressInUseError ? ListenResult::PortInUse : ListenResult::Failed;
    }
    // With port 0 the system picks the port, say 45123, and ::1 is then asked for that same 45123.
    const quint16 taken = v4->serverPort();
    listeners_.push_back(std::move(v4));
    auto v6 = std::make_unique<QTcpServer>();
    if (v6->listen(QHostAddress(QHostAddress::LocalHostIPv6), taken)) {
        listeners_.push_back(std::move(v6));
    } else if (v6->serverError() == QAbstractSocket::AddressInUseError) {
        // Another program answers ::1 on this port: clients would reach one or the other.
        why = v6->errorString().toStdString();
        Stop();
        return ListenResult::PortInUse;
    } else {
        core::Log(core::LogCategory::Rgb,
                  "no IPv6 loopback: listening on 127.0.0.1 only (" + v6->errorString().toStdString() + ")");
    }
    for (const auto& listener : listeners_) {
        QTcpServer* server = listener.get();
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server] { Accept(*server); });
    }
    return ListenResult::Listening;
}

void QtLoopbackServer::Stop()
{
    for (auto& [connection, socket] : sockets_) {
        // Signals are cut before the abort, so the disconnected handler neither edits sockets_
        // during this loop nor reports onClosed.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
    sockets_.clear();
    listeners_.clear();
}

std::uint16_t QtLoopbackServer::Port() const
{
    return listeners_.empty() ? 0 : listeners_.front()->serverPort();
}

void QtLoopbackServer::Accept(QTcpServer& listener)
{
    // Drains every pending client; a client beyond kMaxConnections, e.g. the seventeenth, or one
    // from a non-loopback address is aborted and logged.
    while (QTcpSocket* socket = listener.nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback() || sockets_.size() >= kMaxConnections) {
            core::Log(core::LogCategory::Rgb,
                      "a connection from " + socket->peerAddress().toString().toStdString() +
                          " was refused: " + (sockets_.size() >= kMaxConnections ? "too many clients" : "not local"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Numbers start at 1 and are not reused within this object.
        const Connection connection = next_++;
        sockets_[connection] = socket;
        // Taken out of the listener's ownership so the socket outlives listeners_.clear();
        // deleteLater frees it instead.
        socket->setParent(nullptr);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection, socket] {
            const QByteArray bytes = socket->readAll();
            // Data arriving after the connection has left sockets_ is read and dropped.
            if (onData && sockets_.contains(connection)) {
                onData(connection, core::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size())));
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, connection, socket] {
            if (sockets_.erase(connection) == 0) {
                return;
            }
            socket->deleteLater();
            if (onClosed) {
                onClosed(connection);
            }
        });
        if (onConnected) {
            onConnected(connection,
                        socket->peerAddress().toString().toStdString() + ":" + std::to_string(socket->peerPort()));
        }
    }
}

void QtLoopbackServer::Send(Connection connection, core::Bytes bytes)
{
    const auto found = sockets_.find(connection);
    if (found != sockets_.end()) {
        found->second->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
}

void QtLoopbackServer::Close(Connection connection)
{
    const auto found = sockets_.find(connection);
    if (found != sockets_.end()) {
        // Graceful close: the disconnected handler then erases the entry and reports onClosed.
        found->second->disconnectFromHost();
    }
}

} // namespace platform
