#include "test_application.h"

#include "app/instance_messages.h"

#include <QElapsedTimer>
#include <QProcess>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>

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
        if (!fs::exists(built / "fenwarde") || !fs::exists(built / "skins" / "skin_main.ini")) {
            GTEST_SKIP() << "the program and its skins are not built";
        }
        folder_ = fs::temp_directory_path() / ("fw_copies_" + std::to_string(std::random_device()()));
        fs::create_directories(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all);
        fs::copy_file(built / "fenwarde", folder_ / "fenwarde");
        fs::create_directory_symlink(fs::canonical(built / "skins"), folder_ / "skins");
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder_ / "runtime").string()));
        environment_.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        if (first_.state() != QProcess::NotRunning) {
            first_.kill();
            first_.waitForFinished(2000);
        }
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    void StartFirst()
    {
        first_.setProcessEnvironment(environment_);
        first_.start(QString::fromStdString((folder_ / "fenwarde").string()), {"Demo", "Hide"});
        ASSERT_TRUE(first_.waitForStarted(5000));
        // The first copy can be reached once its socket is there.
        const fs::path socket = folder_ / "runtime" / app::kSemaphoreName;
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
        if (!second.waitForFinished(10000)) {
            second.kill();
            second.waitForFinished(2000);
            return -1;
        }
        return clock.elapsed();
    }
    bool FirstEnds() { return first_.state() == QProcess::NotRunning || first_.waitForFinished(7000); }
    fs::path Config() const { return folder_ / "config"; }

    fs::path folder_;
    QProcessEnvironment environment_;
    QProcess first_;
};

TEST_F(SingleCopyProcessTest, LaterCopiesShowTheFirstAndEnd)
{
    StartFirst();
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
    EXPECT_GE(RunSecond({"Destroy", "DestroyDelete"}), 0);
    EXPECT_TRUE(FirstEnds());
    EXPECT_FALSE(fs::exists(Config())) << "every settings file and the empty folder are gone";
}

TEST_F(SingleCopyProcessTest, DestroyWithoutARunningCopyChangesNothing)
{
    EXPECT_GE(RunSecond({"Destroy"}), 0);
    EXPECT_FALSE(fs::exists(Config()));
}

} // namespace
