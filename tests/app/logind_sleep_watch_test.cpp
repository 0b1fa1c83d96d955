#include "test_application.h"

#include "platform/qt/logind_sleep_watch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace platform {
namespace {

// A bus of the test's own (a dbus-daemon with the session bus rules), a client on it that owns logind's
// name, and the program's watch on a connection of its own.
class LogindSleepWatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testing_app::EnsureApplication();
        daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon is missing";
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        logind = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "logind"));
        ASSERT_TRUE(logind->isConnected());
        ASSERT_TRUE(logind->registerService(LogindSleepWatch::kService));
        watch = std::make_unique<LogindSleepWatch>(QDBusConnection::connectToBus(address, "program"),
                                                   [this] { ++resumes; });
    }

    void TearDown() override
    {
        watch.reset();
        for (const char* name : {"logind", "program", "intruder"}) {
            QDBusConnection::disconnectFromBus(name);
        }
        logind.reset();
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    static QDBusMessage Signal(bool starting)
    {
        QDBusMessage message = QDBusMessage::createSignal(LogindSleepWatch::kPath, LogindSleepWatch::kInterface,
                                                          LogindSleepWatch::kSignal);
        message << starting;
        return message;
    }

    // Everything sent on the bus before this call has been handled by the watch afterwards: a call from the
    // sender and one from the watch's connection put every earlier signal in the watch's queue.
    void Settle(QDBusConnection sender)
    {
        const QDBusMessage listNames = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                      "org.freedesktop.DBus", "ListNames");
        ASSERT_EQ(sender.call(listNames).type(), QDBusMessage::ReplyMessage);
        ASSERT_EQ(QDBusConnection(QString("program")).call(listNames).type(), QDBusMessage::ReplyMessage);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Runs the event loop until want holds, for at most two seconds; whether it held.
    static bool RunUntil(const std::function<bool()>& want)
    {
        const QDeadlineTimer deadline(2000);
        while (!want() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return want();
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> logind;
    std::unique_ptr<LogindSleepWatch> watch;
    int resumes = 0;
};

TEST_F(LogindSleepWatchTest, ResumeFromLogindReachesTheProgramOnce)
{
    ASSERT_TRUE(watch->Watching());
    ASSERT_TRUE(logind->send(Signal(true)));
    ASSERT_TRUE(logind->send(Signal(false)));
    EXPECT_TRUE(RunUntil([&] { return resumes > 0; }));
    // Going to sleep is not a resume, and one resume is one check.
    Settle(*logind);
    EXPECT_EQ(resumes, 1);
}

TEST_F(LogindSleepWatchTest, AnotherClientOfTheBusCannotPoseAsLogind)
{
    QDBusConnection intruder = QDBusConnection::connectToBus(address, "intruder");
    ASSERT_TRUE(intruder.isConnected());
    ASSERT_TRUE(intruder.send(Signal(false)));
    Settle(intruder);
    EXPECT_EQ(resumes, 0);
    // logind's own signal still counts afterwards.
    ASSERT_TRUE(logind->send(Signal(false)));
    EXPECT_TRUE(RunUntil([&] { return resumes == 1; }));
}

TEST(LogindSleepWatch, WithoutABusItSaysSoAndWatchesNothing)
{
    testing_app::EnsureApplication();
    const LogindSleepWatch watch(QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "none"), [] {});
    EXPECT_FALSE(watch.Watching());
    QDBusConnection::disconnectFromBus("none");
}

} // namespace
} // namespace platform
