/*
 * Hands one message to another running copy over a Unix stream socket and reads its answer until
 * that copy closes the connection. Nothing is sent unless the peer runs as the same effective
 * user. Sending and receiving share one deadline, limit after connecting, and every wait polls
 * only for the time left.
 */
#include "platform/linux/instance_client.h"

#include "platform/instance_channel.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Owns the socket descriptor and closes it when it goes out of scope, on every return of
// AskRunningCopy.
class Socket
{
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Waits for the socket to become ready for events until the deadline; false when it did not.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // The time left is recomputed on each pass, so retries after EINTR never run past the
        // deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready > 0) {
            return true;
        }
        // A time-out or any error other than EINTR ends the wait.
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace

AskResult AskRunningCopy(const std::filesystem::path& socketPath, const InstanceMessage& message,
                         std::chrono::milliseconds limit)
{
    AskResult result;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // The path must leave room for the terminating zero that the zeroed address already holds.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return result;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const Socket socket;
    if (socket.Fd() < 0 || ::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return result;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    // The peer's effective user must match ours; otherwise the result is OtherUser and the message
    // is not sent.
    if (::getsockopt(socket.Fd(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
        peer.uid != ::geteuid()) {
        result.outcome = AskOutcome::OtherUser;
        return result;
    }
    // From here on, every failure or time-out ends with NoAnswer.
    result.outcome = AskOutcome::NoAnswer;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto bytes = EncodeInstanceMessage(message);
    std::size_t sent = 0;
    // Partial sends continue where they stopped; MSG_NOSIGNAL keeps a peer that closed from
    // raising SIGPIPE.
    while (sent < bytes.size()) {
        if (!WaitFor(socket.Fd(), POLLOUT, deadline)) {
            return result;
        }
        const ssize_t wrote = ::send(socket.Fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno != EINTR && errno != EAGAIN) {
            return result;
        }
        // An interrupted or would-block send counts as zero bytes and is tried again after the
        // next wait.
        sent += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    std::string answer;
    for (;;) {
        if (!WaitFor(socket.Fd(), POLLIN, deadline)) {
            return result;
        }
        char buffer[4096];
        const ssize_t got = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
        // The answer is complete only when the peer closes the connection.
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return result;
        }
        // An answer longer than kMaxInstanceAnswer is dropped whole, leaving NoAnswer.
        if (answer.size() + static_cast<std::size_t>(got) > kMaxInstanceAnswer) {
            return result;
        }
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    // A peer that closes without writing anything still counts as NoAnswer.
    if (!answer.empty()) {
        result.outcome = AskOutcome::Answered;
        result.answer = std::move(answer);
    }
    return result;
}

} // namespace platform
