#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// A message between two copies of the program: a window-message number with its two values, the same
// numbers and values whatever carries them.
struct InstanceMessage
{
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;

    bool operator==(const InstanceMessage&) const = default;
};

enum class InstanceClaim
{
    First,        // this copy now holds the mark of the running copy
    OtherRunning, // another copy of the same user holds it
    Unavailable,  // no mark can be made here; the copy runs unguarded
};

// The mark of the one running copy per user, and the channel a later copy uses to reach it.
class SingleInstance
{
public:
    using Receiver = std::function<void(const InstanceMessage&)>;
    // Answers the messages that ask for something (the command-line tool's questions): a text goes back to
    // the sender; no value hands the message to the receiver instead.
    using Answerer = std::function<std::optional<std::string>(const InstanceMessage&)>;

    virtual ~SingleInstance() = default;

    [[nodiscard]] virtual InstanceClaim Claim() = 0;
    // Running copy: from now on hands each message of a later copy of the same user to receiver, on the
    // GUI thread. False when no other copy can reach this one.
    [[nodiscard]] virtual bool Listen(Receiver receiver) = 0;
    // Running copy: asked before each message is handed to the receiver, on the GUI thread.
    virtual void AnswerWith(Answerer answerer) = 0;
    // Later copy: finds the running copy and keeps hold of its process; false when none answers.
    [[nodiscard]] virtual bool FindRunningCopy() = 0;
    // Sends without waiting for the running copy to handle it.
    [[nodiscard]] virtual bool Send(const InstanceMessage& message) = 0;
    // Waits at most timeoutMs until the running copy has taken what was sent.
    virtual void WaitForDelivery(int timeoutMs) = 0;
    // Waits at most timeoutMs for the running copy's process to end; true when it ended.
    [[nodiscard]] virtual bool WaitForRunningCopyToEnd(int timeoutMs) = 0;
    // Ends the running copy's process by force; true when that was done.
    [[nodiscard]] virtual bool TerminateRunningCopy() = 0;
    // Gives up the mark, stops listening and lets go of a found copy.
    virtual void Release() = 0;
};

} // namespace platform
