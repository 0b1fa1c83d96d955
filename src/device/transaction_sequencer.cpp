/*
 * Runs one keyboard's operations one at a time. Run executes an action at once, or queues it while
 * a Scope is open and queueing is on, keeping one waiting entry per kind. Each Scope raises
 * depth_. When the outermost Scope closes, Leave starts a zero-delay timer whose RunNext passes
 * the first queued request back through Run, or runs the idle actions once the queue is empty.
 * WhenNoKeyboardBusy chains WhenIdle across the models so an action waits until none of them is
 * busy.
 */
#include "device/transaction_sequencer.h"

#include "device/class_device.h"

#include <algorithm>
#include <utility>

namespace device {

TransactionSequencer::TransactionSequencer(DeviceServices& services)
    : nextTimer_(services.CreateTimer([this] { RunNext(); }))
{}

TransactionSequencer::~TransactionSequencer() = default;

bool TransactionSequencer::Run(SequenceKind kind, std::function<void()> action)
{
    // A waiting request of the same kind is replaced in place and keeps its spot. For example,
    // queue [ReadBack, Apply] plus a new ReadBack stays two entries, with the newer ReadBack
    // action first.
    if (depth_ > 0 && queueing_) {
        const auto waiting =
            std::find_if(queue_.begin(), queue_.end(), [kind](const Waiting& entry) { return entry.kind == kind; });
        if (waiting != queue_.end()) {
            waiting->action = std::move(action);
        } else {
            queue_.push_back({kind, std::move(action)});
        }
        return false;
    }
    // A request only gets here with depth_ above 0 when queueing is off; it then runs nested
    // inside the current operation and is counted.
    if (depth_ > 0) {
        ++nestedStarts_;
    }
    started_.push_back(kind);
    // The scope keeps depth_ raised while action runs, including across the event loops it pumps,
    // and its destructor still runs if action throws.
    const Scope scope(*this);
    action();
    return true;
}

TransactionSequencer::Scope::Scope(TransactionSequencer& sequencer) : sequencer_(sequencer)
{
    ++sequencer_.depth_;
}

TransactionSequencer::Scope::~Scope()
{
    sequencer_.Leave();
}

void TransactionSequencer::Leave()
{
    if (--depth_ > 0) {
        return;
    }
    // Not from here: the operation's caller is still on the stack and may use what the next one replaces.
    if (!queue_.empty() || !idleActions_.empty()) {
        nextTimer_->Start(0);
    }
}

bool TransactionSequencer::IsQueued(SequenceKind kind) const
{
    return std::any_of(queue_.begin(), queue_.end(), [kind](const Waiting& entry) { return entry.kind == kind; });
}

void TransactionSequencer::Drop(SequenceKind kind)
{
    std::erase_if(queue_, [kind](const Waiting& entry) { return entry.kind == kind; });
}

void TransactionSequencer::WhenIdle(std::function<void()> action)
{
    if (depth_ == 0) {
        action();
        return;
    }
    idleActions_.push_back(std::move(action));
}

void TransactionSequencer::RunNext()
{
    nextTimer_->Stop();
    // An operation that began before the timer fired starts it again when it ends.
    if (depth_ > 0) {
        return;
    }
    if (!queue_.empty()) {
        Waiting next = std::move(queue_.front());
        queue_.erase(queue_.begin());
        // Its end starts the timer again for what waits behind it.
        Run(next.kind, std::move(next.action));
        return;
    }
    // The list is taken out before running, so an idle action that calls WhenIdle or Run starts a
    // new list instead of changing the one being walked.
    std::vector<std::function<void()>> actions = std::exchange(idleActions_, {});
    for (auto& action : actions) {
        action();
    }
}

bool WhenNoKeyboardBusy(DeviceServices& services, std::function<void()> action)
{
    for (int i = 0; i < services.ModelCount(); ++i) {
        TClassDevice* model = services.Model(i);
        if (model != nullptr && model->Sequencer().Busy()) {
            // This waits on the first busy model only. When that model goes idle the whole scan
            // repeats, so a model that became busy meanwhile is waited on too. services is
            // captured by reference and must outlive the wait.
            model->Sequencer().WhenIdle([&services, waiting = std::move(action)]() mutable {
                WhenNoKeyboardBusy(services, std::move(waiting));
            });
            return false;
        }
    }
    action();
    return true;
}

} // namespace device
