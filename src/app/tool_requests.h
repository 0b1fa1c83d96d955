#pragma once

#include "app/model_registry.h"
#include "platform/single_instance.h"

#include <functional>
#include <optional>
#include <string>

namespace app {

// What the running copy needs from the main window to answer the command-line tool.
struct ToolAnswerHooks
{
    // Why no profile may be switched now (an update runs, the interface is locked, a dialog is open); empty
    // when nothing stands in the way.
    std::function<std::string()> busyReason;
    // Switches a model to a profile the way a program start does: select, Apply, time sync.
    std::function<void(int model, int profile)> switchProfile;
    // Switches the lighting server for other programs: whether it worked and what to tell.
    std::function<std::pair<bool, std::string>(bool on)> switchRgbServer;
};

// The answer to a message of another copy of the same user: a text for the tool's questions (the status,
// and a select-profile message carrying the instance tag), no value for every other message, which goes on
// to the window's own handling. The text's first line is "ok" or "error", the rest is for the user.
std::optional<std::string> AnswerToolMessage(const platform::InstanceMessage& message, const ModelRegistry& models,
                                             const ToolAnswerHooks& hooks);

} // namespace app
