#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace platform {

void QtEventLoop::Post(Task task)
{
    QCoreApplication* application = QCoreApplication::instance();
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
    wake.start(static_cast<int>((maxWait.count() + 999) / 1000));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool QtEventLoop::IsTerminating() const
{
    return terminating_ || QCoreApplication::closingDown();
}

} // namespace platform
