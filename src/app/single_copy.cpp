/*
 * Decides at start-up whether this copy runs on. A copy that claims the instance goes on unless
 * "Destroy" was asked; otherwise it reaches the running copy and asks it to show itself, or to
 * close and then ends it by force after a wait.
 */
#include "app/single_copy.h"

#include "app/instance_messages.h"

namespace app {

StartDecision CheckRunningCopy(const CommandLine& words, platform::SingleInstance& instance)
{
    // Any claim result other than OtherRunning means no other copy holds the instance.
    if (instance.Claim() != platform::InstanceClaim::OtherRunning) {
        return words.destroy ? StartDecision::End : StartDecision::GoOn;
    }
    // A running copy that cannot be reached is left alone; this copy ends silently.
    if (!instance.FindRunningCopy()) {
        return StartDecision::End;
    }
    if (words.destroy) {
        const std::uint32_t code = words.destroyDelete ? kCloseAndDeleteCode : kCloseCode;
        [[maybe_unused]] const bool sent = instance.Send({kMsgInstanceClose, code, kInstanceTag});
        // Whether the close message was sent is not checked; the bounded wait and the forced end
        // follow either way.
        if (!instance.WaitForRunningCopyToEnd(kDestroyWaitMs)) {
            [[maybe_unused]] const bool killed = instance.TerminateRunningCopy();
        }
    } else if (instance.Send({kMsgInstanceShow, kCloseCode, kInstanceTag})) {
        instance.WaitForDelivery(kShowDeliveryWaitMs);
    }
    return StartDecision::End;
}

} // namespace app
