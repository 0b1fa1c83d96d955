#pragma once

#include "app/command_line.h"
#include "platform/single_instance.h"

namespace app {

// How long a "Destroy" copy gives the running copy to end before it ends it by force, and how long a
// copy that only shows the running one waits for its message to be taken.
inline constexpr int kDestroyWaitMs = 5000;
inline constexpr int kShowDeliveryWaitMs = 200;

enum class StartDecision
{
    GoOn, // this is the running copy now
    End,  // another copy runs (it was told what the words ask), or the words ask this copy to end
};

// The start-up check against a running copy: a copy that finds another one shows it, or with "Destroy"
// asks it to end (deleting its settings with "DestroyDelete"), waits at most kDestroyWaitMs and then ends
// it by force. A "Destroy" copy always ends itself.
StartDecision CheckRunningCopy(const CommandLine& words, platform::SingleInstance& instance);

} // namespace app
