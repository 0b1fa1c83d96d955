/*
 * Relays logind's resume notice: the constructor subscribes to PrepareForSleep on the given bus,
 * the slot calls the resume handler only for the false value, and the destructor unsubscribes only
 * when the subscription was made.
 */
#include "platform/qt/logind_sleep_watch.h"

#include "core/log.h"

#include <QDBusError>

#include <string>
#include <utility>

namespace platform {

LogindSleepWatch::LogindSleepWatch(QDBusConnection bus, ResumeHandler resumed)
    : bus_(std::move(bus)), resumed_(std::move(resumed))
{
    // Connecting is not tried on a bus that is not connected; either failure leaves watching_
    // false.
    watching_ =
        bus_.isConnected() && bus_.connect(kService, kPath, kInterface, kSignal, this, SLOT(OnPrepareForSleep(bool)));
    if (!watching_) {
        const std::string reason = bus_.lastError().message().toStdString();
        core::Log(core::LogCategory::User, "no sleep notices from logind" +
                                               (reason.empty() ? "" : " (" + reason + ")") +
                                               ": keyboards are checked again only when they are plugged in again");
    }
}

LogindSleepWatch::~LogindSleepWatch()
{
    if (watching_) {
        bus_.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(OnPrepareForSleep(bool)));
    }
}

void LogindSleepWatch::OnPrepareForSleep(bool starting)
{
    // True, the system going to sleep, is ignored.
    if (!starting && resumed_) {
        core::Log(core::LogCategory::Device, "the system has resumed: checking the keyboards again");
        resumed_();
    }
}

} // namespace platform
