/*
 * Adapts the event-loop seam to the Qt application: posted tasks are queued onto the application
 * object, waits sleep in processEvents until an event or a one-shot timer arrives, and each fd
 * watch is a socket notifier that lives as long as the returned object.
 */
#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <utility>

namespace platform {

namespace {

class NotifierWatch final : public FdWatch
{
public:
    NotifierWatch(int fd, EventLoop::Task onReadable) : notifier_(fd, QSocketNotifier::Read)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, std::move(onReadable));
    }

private:
    QSocketNotifier notifier_;
};

} // namespace

void QtEventLoop::Post(Task task)
{
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no loop to queue onto, so the task is dropped, as is
    // an empty one.
    if (application == nullptr || !task) {
        return;
    }
    QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
}

void QtEventLoop::ProcessEvents(std::chrono::microseconds maxWait)
{
    if (maxWait.count() <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The wake-up timer ends the wait when nothing else arrives; rounded up so that a short wait still sleeps.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // E.g. 1 µs waits 1 ms and 1500 µs waits 2 ms.
    wake.start(static_cast<int>((maxWait.count() + 999) / 1000));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::unique_ptr<FdWatch> QtEventLoop::WatchReadable(int fd, Task onReadable)
{
    return std::make_unique<NotifierWatch>(fd, std::move(onReadable));
}

bool QtEventLoop::IsTerminating() const
{
    return terminating_ || QCoreApplication::closingDown();
}

} // namespace platform
