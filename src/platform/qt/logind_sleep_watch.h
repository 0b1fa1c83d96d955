#pragma once

#include "platform/system_sleep.h"

#include <QDBusConnection>
#include <QObject>

namespace platform {

// logind's PrepareForSleep signal on the system bus: false in it means the system has resumed. Only the
// signal of the bus name's owner counts, so another client of the bus cannot pose as logind.
class LogindSleepWatch final : public QObject, public SystemSleepWatch
{
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* kSignal = "PrepareForSleep";

    // The program watches the system bus; tests hand in a private bus.
    LogindSleepWatch(QDBusConnection bus, ResumeHandler resumed);
    ~LogindSleepWatch() override;

    LogindSleepWatch(const LogindSleepWatch&) = delete;
    LogindSleepWatch& operator=(const LogindSleepWatch&) = delete;

    // False when the bus cannot be reached: keyboards are then checked again only when plugged in again.
    bool Watching() const { return watching_; }

private:
    Q_SLOT void OnPrepareForSleep(bool starting);

    QDBusConnection bus_;
    ResumeHandler resumed_;
    bool watching_ = false;
};

} // namespace platform
