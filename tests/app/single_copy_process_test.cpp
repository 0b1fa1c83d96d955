/*
 * Runs the built fenwarde binary as separate processes to check that a later copy defers to the
 * first. Each test copies the binary into a temporary folder and links the skins beside it. The
 * environment points XDG_RUNTIME_DIR at a private runtime folder and sets QT_QPA_PLATFORM to
 * offscreen. StartFirst launches the first copy and waits for its kSemaphoreName socket, and
 * RunSecond runs another copy to its end and times it. Tests cover the Destroy and DestroyDelete
 * words and fenwarde-tool's status and profile commands.
 */
#include "test_application.h"
#include "tests/support/poll.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

#include "app/instance_messages.h"

#include <QElapsedTimer>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two copies of the real program (offscreen, virtual keyboards) in a folder of their own with a runtime
// folder of their own.
class SingleCopyProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing_app::EnsureApplication();
        const fs::path built = fs::path(FW_BINARY_DIR) / "src" / "app";
        // Skips when the build has produced neither the program nor its skins.
        if (!fs::exists(built / "fenwarde") || !fs::exists(built / "skins" / "skin_main.ini")) {
            GTEST_SKIP() << "the program and its skins are not built";
        }
        fs::create_directories(folder_ / "runtime");
        // Owner-only access, as an XDG runtime folder is expected to have.
        fs::permissions(folder_ / "runtime", fs::perms::owner_all);
        fs::copy_file(built / "fenwarde", folder_ / "fenwarde");
        // A symlink to the canonical skins folder lets the copied binary find its skins beside
        // itself without copying them.
        fs::create_directory_symlink(fs::canonical(built / "skins"), folder_ / "skins");
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder_ / "runtime").string()));
        environment_.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        // Kills a first copy that a test left running, and gives it up to 2 s to finish.
        if (first_.state() != QProcess::NotRunning) {
            first_.kill();
            first_.waitForFinished(2000);
        }
    }

    void StartFirst(const QStringList& words = {"Demo", "Hide"})
    {
        first_.setProcessEnvironment(environment_);
        first_.start(QString::fromStdString((folder_ / "fenwarde").string()), words);
        ASSERT_TRUE(first_.waitForStarted(5000));
        // The first copy can be reached once its socket is there.
        const fs::path socket = folder_ / "runtime" / app::kSemaphoreName;
        // Polls at most 200 × 20 ms = 4 s for the socket file.
        for (int i = 0; i < 200 && !fs::exists(socket); ++i) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(fs::exists(socket));
    }
    // Runs a second copy to its end; its run time in milliseconds, -1 when it did not end.
    qint64 RunSecond(const QStringList& words)
    {
        QProcess second;
        second.setProcessEnvironment(environment_);
        QElapsedTimer clock;
        clock.start();
        second.start(QString::fromStdString((folder_ / "fenwarde").string()), words);
        // After 10 s the copy is killed and -1 returned, so a hung copy fails the test instead of
        // stalling it.
        if (!second.waitForFinished(10000)) {
            second.kill();
            second.waitForFinished(2000);
            return -1;
        }
        return clock.elapsed();
    }
    // True at once if the first copy already ended, otherwise after waiting up to 7 s for it.
    bool FirstEnds() { return first_.state() == QProcess::NotRunning || first_.waitForFinished(7000); }
    fs::path Config() const { return folder_ / "config"; }

    fwtest::TempFolder temp_{"fw_copies"};
    fs::path folder_ = temp_.Path();
    QProcessEnvironment environment_;
    QProcess first_;
};

TEST_F(SingleCopyProcessTest, LaterCopiesShowTheFirstAndEnd)
{
    StartFirst();
    // No words, "DestroyDelete" alone and lower-case "demo" each end the second copy within 3 s
    // and leave the first running.
    for (const QStringList& words : {QStringList{}, QStringList{"DestroyDelete"}, QStringList{"demo"}}) {
        const qint64 took = RunSecond(words);
        EXPECT_GE(took, 0) << words.join(' ').toStdString();
        EXPECT_LT(took, 3000) << words.join(' ').toStdString();
        EXPECT_EQ(first_.state(), QProcess::Running) << words.join(' ').toStdString();
    }
    EXPECT_TRUE(fs::exists(Config() / "lightSyncData.bin")) << "\"DestroyDelete\" alone deletes nothing";
}

TEST_F(SingleCopyProcessTest, DestroyEndsTheFirstAndKeepsItsSettings)
{
    StartFirst();
    EXPECT_GE(RunSecond({"Destroy"}), 0);
    EXPECT_TRUE(FirstEnds());
    EXPECT_TRUE(fs::exists(Config() / "lightSyncData.bin"));
}

TEST_F(SingleCopyProcessTest, DestroyDestroyDeleteDeletesEverySettingsFile)
{
    StartFirst();
    for (const char* name : {"config_main.ini", "customDefineColor.txt", "macro.lum"}) {
        std::ofstream(Config() / name) << "x";
    }
    // Destroy together with DestroyDelete ends the first copy and removes the settings folder,
    // including the three files written just before.
    EXPECT_GE(RunSecond({"Destroy", "DestroyDelete"}), 0);
    EXPECT_TRUE(FirstEnds());
    EXPECT_FALSE(fs::exists(Config())) << "every settings file and the empty folder are gone";
}

// fenwarde-tool asks the running copy over the same socket: what it sees, and a profile switch.
TEST_F(SingleCopyProcessTest, TheToolAsksTheRunningCopy)
{
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    // The tool exits with 3 when no copy is reachable through the runtime folder.
    EXPECT_EQ(fwtest::RunFenwardeTool({"status"}).status, 3) << "no copy runs yet";
    StartFirst({"Simulate", "Hide"});
    fwtest::ProgramRun status;
    // Polls until both models are listed and the text "being read" has gone from the status
    // output.
    ASSERT_TRUE(fwtest::PollUntil(
        [&] {
            status = fwtest::RunFenwardeTool({"status"});
            return status.status == 0 && status.out.find("VQ31") != std::string::npos &&
                   status.out.find("VQ47") != std::string::npos && status.out.find("being read") == std::string::npos;
        },
        10s))
        << status.out << status.err;

    // A keyboard still busy with an operation (the first copy resumes its keyboards as it starts) switches once
    // that has ended, and the answer says so.
    const fwtest::ProgramRun switched = fwtest::RunFenwardeTool({"profile", "vq47", "3"});
    // The lower-case model name "vq47" is accepted and answered in upper case.
    EXPECT_EQ(switched.status, 0) << switched.err;
    EXPECT_TRUE(switched.out == "VQ47: profile 3\n" ||
                switched.out == "VQ47: profile 3 once the keyboard's current operation has ended\n")
        << switched.out;
    EXPECT_TRUE(fwtest::PollUntil(
        [&] {
            status = fwtest::RunFenwardeTool({"status"});
            return status.out.find(", profile 3") != std::string::npos;
        },
        10s))
        << status.out;
    EXPECT_NE(status.out.find("VQ47 \"Norvaltide Fenwarde gaming keyboard\": firmware "), std::string::npos)
        << status.out;

    // Missing words, profiles 6 and 0, the unknown model VQ99 and an extra word after status each
    // exit with 2. The first copy keeps running through all of them.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"profile"}, {"profile", "6"}, {"profile", "0"}, {"profile", "VQ99", "1"}, {"status", "now"}}) {
        EXPECT_EQ(fwtest::RunFenwardeTool(words).status, 2) << words.back();
    }
    EXPECT_EQ(first_.state(), QProcess::Running);
}

TEST_F(SingleCopyProcessTest, DestroyWithoutARunningCopyChangesNothing)
{
    // Without a first copy, Destroy still ends and no settings folder is created.
    EXPECT_GE(RunSecond({"Destroy"}), 0);
    EXPECT_FALSE(fs::exists(Config()));
}

} // namespace
