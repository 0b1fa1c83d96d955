#include "platform/qt/local_socket_instance.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// A connection that has not sent its message by then is dropped.
constexpr int kSilentConnectionMs = 2000;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kMaxPendingConnections = 8;

// Called through syscall: the C library's declarations of these two are not usable from C++ here.
int OpenProcess(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool KillProcess(int processFd)
{
    return ::syscall(SYS_pidfd_send_signal, processFd, SIGKILL, nullptr, 0) == 0;
}

std::optional<ucred> PeerOf(qintptr socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (socket < 0 || ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials;
}

// Bytes wait on the connection beyond what the socket has taken.
bool MoreWaits(qintptr socket)
{
    std::uint8_t byte = 0;
    return ::recv(static_cast<int>(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

bool IsSameUser(qintptr socket)
{
    const auto peer = PeerOf(socket);
    return peer && peer->uid == ::geteuid();
}

QString ToQString(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

LocalSocketInstance::LocalSocketInstance(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name))
{}

LocalSocketInstance::~LocalSocketInstance()
{
    Release();
}

InstanceClaim LocalSocketInstance::Claim()
{
    if (lockFd_ >= 0) {
        return InstanceClaim::First;
    }
    if (folder_.empty() || name_.empty()) {
        return InstanceClaim::Unavailable;
    }
    const int fd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return InstanceClaim::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? InstanceClaim::OtherRunning : InstanceClaim::Unavailable;
    }
    lockFd_ = fd;
    return InstanceClaim::First;
}

bool LocalSocketInstance::Listen(Receiver receiver)
{
    if (lockFd_ < 0 || server_) {
        return false;
    }
    // Holding the lock makes any socket of this name a leftover of a copy that died.
    QLocalServer::removeServer(ToQString(SocketPath()));
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(kMaxPendingConnections);
    if (!server->listen(ToQString(SocketPath()))) {
        return false;
    }
    ::chmod(SocketPath().c_str(), 0700);
    receiver_ = std::move(receiver);
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { AcceptPending(); });
    server_ = std::move(server);
    return true;
}

void LocalSocketInstance::AcceptPending()
{
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!IsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // A connection carries one message: the socket buffers no more than that, and anything after it drops the
        // connection, so that a sender cannot make the program hold what it sends.
        socket->setReadBufferSize(static_cast<qint64>(kInstanceMessageSize));
        // The silence limit ends once the message is in: answering it may take as long as an Apply.
        auto* silence = new QTimer(socket);
        silence->setSingleShot(true);
        QObject::connect(silence, &QTimer::timeout, socket, [socket] { socket->abort(); });
        silence->start(kSilentConnectionMs);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, silence] {
            if (!silence->isActive()) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < static_cast<qint64>(kInstanceMessageSize)) {
                return;
            }
            silence->stop();
            std::array<std::uint8_t, kInstanceMessageSize> bytes{};
            const qint64 got = socket->read(reinterpret_cast<char*>(bytes.data()), kInstanceMessageSize);
            const auto message = got == static_cast<qint64>(kInstanceMessageSize) ? DecodeInstanceMessage(bytes)
                                                                                  : std::optional<InstanceMessage>();
            if (!message || socket->bytesAvailable() > 0 || MoreWaits(socket->socketDescriptor())) {
                socket->abort();
                return;
            }
            // Handled from the event loop, not from inside the socket's signal.
            QTimer::singleShot(0, socket, [this, socket, m = *message] { Handle(*socket, m); });
        });
    }
}

void LocalSocketInstance::Handle(QLocalSocket& socket, const InstanceMessage& message)
{
    // Answering may run the event loop (an Apply waits for the keyboard); the socket may go meanwhile.
    const QPointer<QLocalSocket> alive(&socket);
    const Answerer answerer = answerer_;
    const Receiver receiver = receiver_;
    std::optional<std::string> answer = answerer ? answerer(message) : std::nullopt;
    if (!answer && receiver) {
        receiver(message);
    }
    if (!alive) {
        return;
    }
    if (answer) {
        answer->resize(std::min(answer->size(), kMaxInstanceAnswer));
        alive->write(answer->data(), static_cast<qint64>(answer->size()));
    }
    // Closing tells the sender that its message was taken; what was written still goes out first.
    alive->disconnectFromServer();
}

bool LocalSocketInstance::FindRunningCopy()
{
    ReleaseRunningCopy();
    if (folder_.empty()) {
        return false;
    }
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(ToQString(SocketPath()));
    if (!client->waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    const auto peer = PeerOf(client->socketDescriptor());
    if (!peer || peer->uid != ::geteuid()) {
        client->abort();
        return false;
    }
    // Taken before anything is sent, so that the process waited on is the one that listened.
    peerFd_ = OpenProcess(peer->pid);
    peerGone_ = peerFd_ < 0 && errno == ESRCH;
    client_ = std::move(client);
    return true;
}

bool LocalSocketInstance::Send(const InstanceMessage& message)
{
    if (!client_ || client_->state() != QLocalSocket::ConnectedState) {
        return false;
    }
    const auto bytes = EncodeInstanceMessage(message);
    if (client_->write(reinterpret_cast<const char*>(bytes.data()), kInstanceMessageSize) !=
        static_cast<qint64>(kInstanceMessageSize)) {
        return false;
    }
    return client_->waitForBytesWritten(kConnectTimeoutMs) || client_->bytesToWrite() == 0;
}

void LocalSocketInstance::WaitForDelivery(int timeoutMs)
{
    // The running copy closes the connection once it has read the message.
    if (client_ && client_->state() == QLocalSocket::ConnectedState) {
        client_->waitForDisconnected(timeoutMs);
    }
}

bool LocalSocketInstance::WaitForRunningCopyToEnd(int timeoutMs)
{
    if (peerGone_) {
        return true;
    }
    if (peerFd_ < 0) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{peerFd_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left > 0 ? left : 0));
        if (ready > 0) {
            peerGone_ = true;
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool LocalSocketInstance::TerminateRunningCopy()
{
    if (peerGone_ || peerFd_ < 0) {
        return false;
    }
    return KillProcess(peerFd_);
}

void LocalSocketInstance::ReleaseRunningCopy()
{
    client_.reset();
    if (peerFd_ >= 0) {
        ::close(peerFd_);
    }
    peerFd_ = -1;
    peerGone_ = false;
}

void LocalSocketInstance::Release()
{
    ReleaseRunningCopy();
    if (server_) {
        server_->close();
        server_.reset();
    }
    receiver_ = nullptr;
    answerer_ = nullptr;
    // The socket goes before the lock, so the next copy never finds a socket nobody serves.
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace platform
