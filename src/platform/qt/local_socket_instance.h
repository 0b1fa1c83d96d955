#pragma once

#include "platform/instance_channel.h"
#include "platform/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// The running copy holds an advisory lock on "<name>.lock" (the kernel drops it when the process dies, so
// a crashed copy leaves no stale mark) and listens on the local socket "<name>", mode 0700, in the
// instance folder. Both ends check with the kernel that the other end runs as the same user; the socket's
// peer credentials also give the later copy the running copy's process, which it holds as a pidfd so that
// a recycled process id is never waited on or killed.
class LocalSocketInstance final : public SingleInstance
{
public:
    LocalSocketInstance(std::filesystem::path folder, std::string name);
    ~LocalSocketInstance() override;

    LocalSocketInstance(const LocalSocketInstance&) = delete;
    LocalSocketInstance& operator=(const LocalSocketInstance&) = delete;

    [[nodiscard]] InstanceClaim Claim() override;
    [[nodiscard]] bool Listen(Receiver receiver) override;
    void AnswerWith(Answerer answerer) override { answerer_ = std::move(answerer); }
    [[nodiscard]] bool FindRunningCopy() override;
    [[nodiscard]] bool Send(const InstanceMessage& message) override;
    void WaitForDelivery(int timeoutMs) override;
    [[nodiscard]] bool WaitForRunningCopyToEnd(int timeoutMs) override;
    [[nodiscard]] bool TerminateRunningCopy() override;
    void Release() override;

    std::filesystem::path SocketPath() const { return folder_ / name_; }
    std::filesystem::path LockPath() const { return folder_ / (name_ + ".lock"); }

private:
    void AcceptPending();
    void Handle(QLocalSocket& socket, const InstanceMessage& message);
    void ReleaseRunningCopy();

    std::filesystem::path folder_;
    std::string name_;
    int lockFd_ = -1;
    std::unique_ptr<QLocalServer> server_;
    Receiver receiver_;
    Answerer answerer_;
    std::unique_ptr<QLocalSocket> client_;
    int peerFd_ = -1;
    bool peerGone_ = false;
};

} // namespace platform
