#pragma once

#include "device/device_services.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace device {

// The operations that talk to a keyboard. A request of a kind that still waits takes the place of the waiting
// one: what was asked for twice runs once, with what was asked for last.
enum class SequenceKind
{
    Attach,
    ReadBack,
    LiveSend,
    Apply,
    ProfileSwitch,
    Resume,
    FactoryReset,
    Discard,
    Import,
    MacroRecording,
};

// One keyboard's operations, one at a time. Transfers wait by pumping the event loop and dialogs run loops of
// their own, so any handler may ask for an operation while another one is under way: it is queued then and run
// from the event loop once the outermost operation has ended, in the order asked for. Everything runs on the GUI
// thread.
class TransactionSequencer
{
public:
    explicit TransactionSequencer(DeviceServices& services);
    ~TransactionSequencer();
    TransactionSequencer(const TransactionSequencer&) = delete;
    TransactionSequencer& operator=(const TransactionSequencer&) = delete;

    // Runs action at once when no operation is under way (true), else queues it (false).
    bool Run(SequenceKind kind, std::function<void()> action);

    // Marks a stretch of transfers that is part of an operation, or a single transfer made for the rest of the
    // program (the macro-recording switch): requests that arrive meanwhile wait for it to end.
    class Scope
    {
    public:
        explicit Scope(TransactionSequencer& sequencer);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TransactionSequencer& sequencer_;
    };

    bool Busy() const { return depth_ > 0; }
    bool IsQueued(SequenceKind kind) const;
    std::size_t QueuedCount() const { return queue_.size(); }
    // Drops a waiting request (a keyboard that went has nothing left to read).
    void Drop(SequenceKind kind);
    // Runs action once no operation is under way: at once when none is.
    void WhenIdle(std::function<void()> action);

    // Operations that started while another one was under way; only ever more than 0 with queueing off.
    int NestedStarts() const { return nestedStarts_; }
    // Every operation that started, in order.
    const std::vector<SequenceKind>& Started() const { return started_; }
    // Off: every request runs at once, as the program did before it had a sequencer (tests show what that does).
    void SetQueueing(bool on) { queueing_ = on; }

private:
    struct Waiting
    {
        SequenceKind kind;
        std::function<void()> action;
    };

    void Leave();
    void RunNext();

    std::unique_ptr<DeviceTimer> nextTimer_;
    std::vector<Waiting> queue_;
    std::vector<std::function<void()>> idleActions_;
    std::vector<SequenceKind> started_;
    int depth_ = 0;
    int nestedStarts_ = 0;
    bool queueing_ = true;
};

// Runs action once no keyboard of the program's model table has an operation under way: at once (true) when none
// has, else after the busy ones have ended (false). For what holds every keyboard (a firmware update) or must not
// run inside any operation's waits (a modal message box).
bool WhenNoKeyboardBusy(DeviceServices& services, std::function<void()> action);

} // namespace device
