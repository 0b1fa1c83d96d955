/*
 * Tests the Qt loopback server and the RgbServer settings. Server tests open real QTcpSocket
 * clients and pump the Qt event loop with Pump until a condition holds. They record connects,
 * echoed data and closes through the server's callbacks. The last test writes config_main.ini into
 * temporary folders and checks what ReadRgbServerSetting and WriteRgbServerOn make of it.
 */
#include "test_application.h"
#include "tests/support/caught_log.h"
#include "tests/support/poll.h"
#include "tests/support/temp_folder.h"

#include "app/rgb_server_link.h"
#include "platform/qt/qt_loopback_server.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Processes Qt events in slices of at most 10 ms and checks done() after each slice, for up to 5
// s. It returns PollUntil's result, which the tests assert once done() held.
bool Pump(const std::function<bool()>& done)
{
    return fwtest::PollUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return done();
        },
        5s);
}

class LoopbackServerTest : public ::testing::Test
{
protected:
    void SetUp() override { testing_app::EnsureApplication(); }

    platform::QtLoopbackServer server;
};

TEST_F(LoopbackServerTest, TakesLocalClientsOnBothLoopbackAddressesAndCarriesBytesBothWays)
{
    std::string why;
    // Port 0 asks for any free port, and Port() then reports the one bound.
    ASSERT_EQ(server.Listen(0, why), platform::ListenResult::Listening) << why;
    ASSERT_NE(server.Port(), 0);
    std::vector<std::string> peers;
    std::string received;
    server.onConnected = [&](platform::LoopbackServer::Connection, const std::string& peer) { peers.push_back(peer); };
    // Each chunk is echoed back on its own connection, so the client reads "ORGB" back and
    // received grows by 4 bytes per connection.
    server.onData = [&](platform::LoopbackServer::Connection connection, core::Bytes bytes) {
        received.append(bytes.begin(), bytes.end());
        server.Send(connection, bytes);
    };
    int closed = 0;
    server.onClosed = [&](platform::LoopbackServer::Connection) { ++closed; };

    for (const QHostAddress& address :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        QTcpSocket client;
        client.connectToHost(address, server.Port());
        // error() is -1 (UnknownSocketError) while no error has occurred. The wait therefore ends
        // on either outcome, and only the IPv6 address may fail to connect.
        if (!Pump([&] { return client.state() == QAbstractSocket::ConnectedState || client.error() != -1; }) ||
            client.state() != QAbstractSocket::ConnectedState) {
            ASSERT_EQ(address, QHostAddress(QHostAddress::LocalHostIPv6)) << "127.0.0.1 must be reachable";
            continue; // no IPv6 on this machine
        }
        client.write("ORGB");
        ASSERT_TRUE(Pump([&] { return client.bytesAvailable() >= 4; }));
        EXPECT_EQ(client.readAll().toStdString(), "ORGB");
        client.disconnectFromHost();
        // Waiting for zero connections makes sure onClosed fired for this client before the next
        // address, which keeps closed equal to peers.size().
        ASSERT_TRUE(Pump([&] { return server.ConnectionCount() == 0; }));
    }
    EXPECT_FALSE(peers.empty());
    EXPECT_EQ(closed, static_cast<int>(peers.size()));
    EXPECT_EQ(received.size(), 4 * peers.size());
}

TEST_F(LoopbackServerTest, APortAnotherProgramHoldsIsToldAsInUse)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    std::string why;
    EXPECT_EQ(server.Listen(other.serverPort(), why), platform::ListenResult::PortInUse);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(server.IsListening());
    EXPECT_EQ(server.Port(), 0);
}

TEST_F(LoopbackServerTest, StopClosesEveryConnection)
{
    std::string why;
    ASSERT_EQ(server.Listen(0, why), platform::ListenResult::Listening);
    const std::uint16_t port = server.Port();
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(Pump([&] { return server.ConnectionCount() == 1; }));
    // After Stop the connected client is dropped and a new attempt is refused, so the listening
    // socket is closed as well.
    server.Stop();
    EXPECT_TRUE(Pump([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    QTcpSocket late;
    late.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    EXPECT_TRUE(Pump([&] { return late.error() == QAbstractSocket::ConnectionRefusedError; }));
}

TEST(RgbServerSettingTest, OffOnTheProtocolsPortUnlessTheSettingsSayOtherwise)
{
    // With no file, or no RgbServer key, the server is off on port 6742. Section and key names
    // match regardless of case. RgbServer=2 reads as off. Port 65536 and a non-numeric port fall
    // back to 6742, and each bad value writes a User log line. RgbServer=1 stays on even when its
    // port is rejected.
    const struct
    {
        const char* file; // empty: no file
        bool on;
        std::uint16_t port;
        bool told;
    } cases[] = {
        {"", false, 6742, false},
        {"[Setting]\nLanguage=0\n", false, 6742, false},
        {"[Setting]\nRgbServer=1\n", true, 6742, false},
        {"[setting]\nrgbserver=1\nRgbServerPort=7000\n", true, 7000, false},
        {"[Setting]\nRgbServer=2\nRgbServerPort=65536\n", false, 6742, true},
        {"[Setting]\nRgbServer=1\nRgbServerPort=port\n", true, 6742, true},
    };
    for (const auto& c : cases) {
        fwtest::TempFolder folder("fw-rgb-setting");
        // An empty text means no file is written at all.
        if (*c.file != '\0') {
            std::ofstream(folder.Path() / "config_main.ini") << c.file;
        }
        fwtest::CaughtLog log(core::LogCategory::User);
        const app::RgbServerSetting setting = app::ReadRgbServerSetting(folder.Path());
        EXPECT_EQ(setting.on, c.on) << c.file;
        EXPECT_EQ(setting.port, c.port) << c.file;
        EXPECT_EQ(!log.lines.empty(), c.told) << c.file;
        if (*c.file == '\0') {
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / "config_main.ini")) << "reading writes nothing";
        }
    }
    fwtest::TempFolder folder("fw-rgb-setting");
    // The written flag leaves the other keys in place, so port 7001 is still read after each
    // write.
    std::ofstream(folder.Path() / "config_main.ini") << "[Setting]\nLanguage=3\nRgbServerPort=7001\n";
    ASSERT_TRUE(app::WriteRgbServerOn(folder.Path(), true));
    EXPECT_TRUE(app::ReadRgbServerSetting(folder.Path()).on);
    EXPECT_EQ(app::ReadRgbServerSetting(folder.Path()).port, 7001);
    ASSERT_TRUE(app::WriteRgbServerOn(folder.Path(), false));
    EXPECT_FALSE(app::ReadRgbServerSetting(folder.Path()).on);
}

} // namespace
