/*
 * Exercises the single-instance mechanism built on a Unix local socket. A LocalSocketInstance
 * first claims a mark in a per-user folder. The copy holding the mark may Listen on a socket there
 * and answer questions through AnswerWith. Later copies locate it with FindRunningCopy and then
 * either Send a fixed 12-byte message or use AskRunningCopy, which reports an answer, no answer,
 * or no running copy. The fixture gives each test a private temporary folder, pumps the Qt event
 * loop so the listener can serve connections, and can send raw bytes over a QLocalSocket. Forked
 * helper processes play another user, or a running copy that must be waited for or killed.
 */
#include "test_application.h"
#include "tests/support/temp_folder.h"

#include "platform/linux/instance_client.h"
#include "platform/qt/local_socket_instance.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::InstanceClaim;
using platform::InstanceMessage;
using platform::LocalSocketInstance;

// The socket is created as folder_ / kName, which SendRaw and the raw binds below connect to
// directly.
constexpr const char* kName = "Test Copy Marker";

TEST(InstanceMessageTest, TravelsAsTwelveLittleEndianBytes)
{
    // There are three fields, each four little-endian bytes: 1135 is 0x046F and becomes 6F 04 00
    // 00, 0xBEEF is padded with two zero bytes, and 0x12345678 reverses to 78 56 34 12.
    const InstanceMessage message{1135, 0xBEEF, 0x12345678};
    const auto bytes = platform::EncodeInstanceMessage(message);
    const std::array<std::uint8_t, 12> expected = {0x6F, 0x04, 0, 0, 0xEF, 0xBE, 0, 0, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(platform::DecodeInstanceMessage(bytes), message);
    // Decoding needs exactly twelve bytes: both eleven and thirteen give no message.
    EXPECT_FALSE(platform::DecodeInstanceMessage(core::Bytes(bytes).first(11)).has_value());
    const std::vector<std::uint8_t> longer(13, 0);
    EXPECT_FALSE(platform::DecodeInstanceMessage(longer).has_value());
}

class InstanceFolderTest : public ::testing::Test
{
protected:
    // Each folder stays alive in folders_ until the fixture ends, so paths returned earlier remain
    // valid; the permissions are set after the folder is created.
    fs::path Make(const char* purpose, fs::perms perms)
    {
        folders_.push_back(std::make_unique<fwtest::TempFolder>(purpose));
        fs::permissions(folders_.back()->Path(), perms);
        return folders_.back()->Path();
    }

private:
    std::vector<std::unique_ptr<fwtest::TempFolder>> folders_;
};

TEST_F(InstanceFolderTest, UsesOnlyPrivateFoldersOfThisUser)
{
    // A runtime folder is used only when it is absolute and open to its owner alone. A
    // group-readable folder, a null value or a relative path all fall back to a folder named after
    // the effective user id under the temporary root.
    const fs::path privateRuntime = Make("fw_rt_", fs::perms::owner_all);
    const fs::path openRuntime =
        Make("fw_rtopen_", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
    const fs::path tmpRoot = Make("fw_tmproot_", fs::perms::owner_all);
    const fs::path fallback = tmpRoot / ("fenwarde-" + std::to_string(::geteuid()));

    EXPECT_EQ(platform::InstanceFolderFrom(privateRuntime.c_str(), tmpRoot), privateRuntime);
    EXPECT_EQ(platform::InstanceFolderFrom(openRuntime.c_str(), tmpRoot), fallback);
    EXPECT_EQ(platform::InstanceFolderFrom(nullptr, tmpRoot), fallback);
    EXPECT_EQ(platform::InstanceFolderFrom("relative/run", tmpRoot), fallback);
    struct stat info
    {
    };
    // The fallback folder is created with mode 0700.
    ASSERT_EQ(::stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Somebody made the fallback folder open to others, or a link in its place: not used.
    fs::permissions(fallback, fs::perms::all);
    // When the fallback is open to everyone, or is a symlink, InstanceFolderFrom returns an empty
    // path instead of using it.
    EXPECT_EQ(platform::InstanceFolderFrom(nullptr, tmpRoot), fs::path());
    fs::remove(fallback);
    fs::create_directory_symlink(privateRuntime, fallback);
    EXPECT_EQ(platform::InstanceFolderFrom(nullptr, tmpRoot), fs::path());
}

class LocalSocketInstanceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_app::EnsureApplication(); }
    // Before each test the folder is reset to owner-only, so every test starts from a private
    // folder.
    void SetUp() override { fs::permissions(folder_, fs::perms::owner_all); }

    // Pumps the event loop until count messages arrived or the wait gives up.
    void PumpUntil(const std::vector<InstanceMessage>& received, std::size_t count)
    {
        // The single-shot timer fires after five seconds and is then no longer active, so the loop
        // ends either when enough messages have arrived or when time is up. WaitForMoreEvents
        // blocks until some event comes, and the timer guarantees that one will.
        QEventLoop loop;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        giveUp.start(5000);
        while (received.size() < count && giveUp.isActive()) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    // Connects without the program's client, writes bytes and closes.
    void SendRaw(const std::vector<std::uint8_t>& bytes)
    {
        // Waits up to a second for the connection and up to a second for the bytes; an empty
        // vector writes nothing and only opens and closes a connection.
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString((folder_ / kName).string()));
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }

    fwtest::TempFolder temp_{"fw_instance"};
    fs::path folder_ = temp_.Path();
};

TEST_F(LocalSocketInstanceTest, OnlyOneCopyHoldsTheMarkUntilItLetsGo)
{
    LocalSocketInstance first(folder_, kName);
    LocalSocketInstance second(folder_, kName);
    // An empty folder cannot hold the mark, so Claim reports Unavailable.
    LocalSocketInstance nowhere("", kName);
    EXPECT_EQ(first.Claim(), InstanceClaim::First);
    EXPECT_EQ(second.Claim(), InstanceClaim::OtherRunning);
    EXPECT_EQ(nowhere.Claim(), InstanceClaim::Unavailable);
    // Release gives up the mark, and the other copy's next Claim then succeeds.
    first.Release();
    EXPECT_EQ(second.Claim(), InstanceClaim::First);
}

TEST_F(LocalSocketInstanceTest, MessagesReachTheRunningCopyOverAPrivateSocket)
{
    LocalSocketInstance running(folder_, kName);
    std::vector<InstanceMessage> received;
    ASSERT_EQ(running.Claim(), InstanceClaim::First);
    // Listen is only possible after a successful Claim.
    ASSERT_TRUE(running.Listen([&](const InstanceMessage& m) { received.push_back(m); }));
    struct stat info
    {
    };
    // The socket file must exist at SocketPath, be a socket, and carry no group or other
    // permission bits.
    ASSERT_EQ(::stat(running.SocketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);

    const std::vector<InstanceMessage> sent = {{1137, 7, 99}, {1135, 8, 99}};
    for (const auto& message : sent) {
        // A fresh instance for each message, so each Send uses its own connection; its claim fails
        // because running still holds the mark.
        LocalSocketInstance later(folder_, kName);
        EXPECT_EQ(later.Claim(), InstanceClaim::OtherRunning);
        ASSERT_TRUE(later.FindRunningCopy());
        ASSERT_TRUE(later.Send(message));
    }
    // The messages are expected in the order they were sent.
    PumpUntil(received, sent.size());
    EXPECT_EQ(received, sent);
}

// The tool's questions get their answers back on the same connection; a message without an answer goes to
// the receiver and the asker learns that none came.
TEST_F(LocalSocketInstanceTest, AnswersGoBackToTheAsker)
{
    using platform::AskOutcome;
    LocalSocketInstance running(folder_, kName);
    std::vector<InstanceMessage> received;
    ASSERT_EQ(running.Claim(), InstanceClaim::First);
    // Message 1 gets a nine-byte answer, message 2 gets one longer than kMaxInstanceAnswer, and
    // any other message gets none.
    running.AnswerWith([](const InstanceMessage& m) -> std::optional<std::string> {
        if (m.message == 1) {
            return std::string("ok\nshort\n");
        }
        if (m.message == 2) {
            return std::string(platform::kMaxInstanceAnswer + 5000, 'x');
        }
        return std::nullopt;
    });
    ASSERT_TRUE(running.Listen([&](const InstanceMessage& m) { received.push_back(m); }));
    // AskRunningCopy blocks for up to five seconds. It therefore runs on another thread while this
    // thread processes Qt events in 10 ms slices until the future is ready, since the listener
    // answers only from the event loop.
    const auto ask = [&](const fs::path& socket, std::uint32_t message) {
        // The asker blocks, so it runs beside the event loop that serves it.
        auto asked = std::async(std::launch::async, [socket, message] {
            return platform::AskRunningCopy(socket, {message, 5, 6}, std::chrono::seconds(5));
        });
        while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return asked.get();
    };
    struct Case
    {
        std::uint32_t message;
        AskOutcome outcome;
        std::size_t size;
    };
    // The overlong answer reaches the asker cut to kMaxInstanceAnswer bytes; message 3 gets no
    // answer and a size of zero.
    for (const Case c : {Case{1, AskOutcome::Answered, 9}, Case{2, AskOutcome::Answered, platform::kMaxInstanceAnswer},
                         Case{3, AskOutcome::NoAnswer, 0}}) {
        const platform::AskResult result = ask(running.SocketPath(), c.message);
        EXPECT_EQ(result.outcome, c.outcome) << c.message;
        EXPECT_EQ(result.answer.size(), c.size) << c.message;
    }
    // Only the unanswered message reaches the Listen callback; answered ones do not.
    EXPECT_EQ(received, (std::vector<InstanceMessage>{{3, 5, 6}}));
    // A path where nothing listens gives NoRunningCopy.
    EXPECT_EQ(ask(folder_ / "nobody", 1).outcome, AskOutcome::NoRunningCopy);
}

TEST_F(LocalSocketInstanceTest, IncompleteAndOverlongMessagesAreDropped)
{
    LocalSocketInstance running(folder_, kName);
    std::vector<InstanceMessage> received;
    ASSERT_EQ(running.Claim(), InstanceClaim::First);
    ASSERT_TRUE(running.Listen([&](const InstanceMessage& m) { received.push_back(m); }));
    // Five bytes make an incomplete message, and the empty connection carries none.
    SendRaw({0x6F, 0x04, 0, 0, 1});
    SendRaw({});
    // One connection carries one message: more, whole or not, drops it unread.
    const auto other = platform::EncodeInstanceMessage({1137, 7, 7});
    std::vector<std::uint8_t> two(other.begin(), other.end());
    two.insert(two.end(), other.begin(), other.end());
    SendRaw(two);
    std::vector<std::uint8_t> trailing(other.begin(), other.end());
    // Twelve valid bytes followed by one extra byte are dropped as well.
    trailing.push_back(0);
    SendRaw(trailing);
    const auto valid = platform::EncodeInstanceMessage({1137, 1, 2});
    SendRaw(std::vector<std::uint8_t>(valid.begin(), valid.end()));
    // Connections are served in order: once the valid one arrived the others were handled.
    PumpUntil(received, 1);
    // One more round of events handles anything still queued, so a wrongly delivered message would
    // show up in the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector<InstanceMessage>{{1137, 1, 2}}));
}

TEST_F(LocalSocketInstanceTest, LeftoverSocketOfADeadCopyIsReplaced)
{
    {
        // A socket that is bound and then closed leaves a socket file with no listener behind it,
        // like one left by a copy that died.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (folder_ / kName).c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    LocalSocketInstance finder(folder_, kName);
    // A leftover socket file alone does not count as a running copy, because connecting to it
    // fails.
    EXPECT_FALSE(finder.FindRunningCopy());

    LocalSocketInstance running(folder_, kName);
    // Claim and Listen replace the stale file, after which the finder reaches the new listener.
    ASSERT_EQ(running.Claim(), InstanceClaim::First);
    EXPECT_TRUE(running.Listen([](const InstanceMessage&) {}));
    EXPECT_TRUE(finder.FindRunningCopy());
}

TEST_F(LocalSocketInstanceTest, ListeningNeedsTheMark)
{
    LocalSocketInstance first(folder_, kName);
    LocalSocketInstance second(folder_, kName);
    ASSERT_EQ(first.Claim(), InstanceClaim::First);
    EXPECT_EQ(second.Claim(), InstanceClaim::OtherRunning);
    // first holds the mark but never listens, so second cannot Listen, FindRunningCopy finds
    // nothing, and Send fails without a found copy.
    EXPECT_FALSE(second.Listen([](const InstanceMessage&) {}));
    EXPECT_FALSE(second.FindRunningCopy());
    EXPECT_FALSE(second.Send({1137, 0, 0}));
}

TEST_F(LocalSocketInstanceTest, MessagesOfAnotherUserAreIgnored)
{
    // Switching to another user needs root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    LocalSocketInstance running(folder_, kName);
    std::vector<InstanceMessage> received;
    ASSERT_EQ(running.Claim(), InstanceClaim::First);
    ASSERT_TRUE(running.Listen([&](const InstanceMessage& m) { received.push_back(m); }));
    // Open the way for the other user, so only the credential check stands in its way.
    fs::permissions(folder_, fs::perms::all);
    fs::permissions(running.SocketPath(), fs::perms::all);

    // The child changes its group before its user, because after setuid it could no longer change
    // the group. Its exit code tells which step failed: 2 for switching identity, 3 for
    // connecting, 4 for a short write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, running.SocketPath().c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(3);
        }
        const auto bytes = platform::EncodeInstanceMessage({1135, 1, 2});
        ::_exit(::write(fd, bytes.data(), bytes.size()) == 12 ? 0 : 4);
    }
    // The child must have written all twelve bytes, so any missing message below comes from the
    // listener refusing it, not from a failed send.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // A valid message from this user afterwards is delivered, which shows the listener is still
    // running and dropped only the other user's message.
    const auto valid = platform::EncodeInstanceMessage({1137, 5, 6});
    SendRaw(std::vector<std::uint8_t>(valid.begin(), valid.end()));
    PumpUntil(received, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector<InstanceMessage>{{1137, 5, 6}}));
}

// A running copy in another process: a bare listening socket, ended through a pipe or by a signal.
class RunningCopyProcess
{
public:
    // The child binds and listens on the socket path, reports through the ready pipe, then blocks
    // reading the stop pipe. It exits with 0 once a byte arrives, or with 3 if binding or
    // listening fails. The parent reads the ready byte, so Ready is true only once the socket is
    // listening.
    explicit RunningCopyProcess(const fs::path& socketPath)
    {
        int ready[2];
        // If a pipe cannot be made, no child is started and Ready stays false.
        if (::pipe(ready) != 0 || ::pipe(stop_) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
                ::_exit(3);
            }
            char byte = 1;
            [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
            [[maybe_unused]] const auto read = ::read(stop_[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        ready_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    // A child that has not been reaped is killed with SIGKILL and waited for, so no helper process
    // outlives the test.
    ~RunningCopyProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    bool Ready() const { return ready_; }
    // One byte on the stop pipe lets the child's read return, and the child then exits normally.
    void Stop() const
    {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(stop_[1], &byte, 1);
    }
    // Returns the child's wait status and sets pid_ to -1, so the destructor neither kills nor
    // waits again.
    int Reap()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    // The descriptors start at -1, so when no pipe was made the destructor's close calls only
    // return an error.
    int stop_[2] = {-1, -1};
    bool ready_ = false;
};

TEST_F(LocalSocketInstanceTest, WaitsForTheRunningCopyToEnd)
{
    RunningCopyProcess other(folder_ / kName);
    ASSERT_TRUE(other.Ready());
    LocalSocketInstance later(folder_, kName);
    ASSERT_TRUE(later.FindRunningCopy());
    // A timeout of zero returns at once while the other process still holds the socket.
    EXPECT_FALSE(later.WaitForRunningCopyToEnd(0));
    other.Stop();
    // After the stop byte the child exits on its own, so the wait succeeds and
    // TerminateRunningCopy has nothing left to end.
    EXPECT_TRUE(later.WaitForRunningCopyToEnd(5000));
    EXPECT_FALSE(later.TerminateRunningCopy());
    EXPECT_TRUE(WIFEXITED(other.Reap()));
}

TEST_F(LocalSocketInstanceTest, KillsARunningCopyThatDoesNotEnd)
{
    RunningCopyProcess other(folder_ / kName);
    ASSERT_TRUE(other.Ready());
    LocalSocketInstance later(folder_, kName);
    ASSERT_TRUE(later.FindRunningCopy());
    EXPECT_FALSE(later.WaitForRunningCopyToEnd(0));
    // The helper never ends by itself here, so TerminateRunningCopy ends it; the wait status shows
    // that it died of SIGKILL.
    EXPECT_TRUE(later.TerminateRunningCopy());
    EXPECT_TRUE(later.WaitForRunningCopyToEnd(5000));
    const int status = other.Reap();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

} // namespace
