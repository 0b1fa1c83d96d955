#pragma once

#include "platform/single_instance.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace platform {

// What became of a question to the running copy.
enum class AskOutcome
{
    Answered,      // the text is its answer
    NoRunningCopy, // nobody listens on the socket
    OtherUser,     // the socket's owner is another user: nothing was sent
    NoAnswer,      // the copy closed without an answer, or took longer than the limit
};

struct AskResult
{
    AskOutcome outcome = AskOutcome::NoRunningCopy;
    std::string answer;
};

// Sends one message to the copy listening on socketPath and reads its answer (at most kMaxInstanceAnswer
// bytes) until the copy closes the connection. Only a copy of the same user, as the kernel tells, is asked.
AskResult AskRunningCopy(const std::filesystem::path& socketPath, const InstanceMessage& message,
                         std::chrono::milliseconds limit);

} // namespace platform
