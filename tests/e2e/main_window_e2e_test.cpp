#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool HasTool(const char* name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return process.readAllStandardOutput().trimmed().toStdString();
}

// The real program with its software keyboards under the X server of the test run, with a window manager
// and a tray: its main window comes up, "Apply" is clicked with the pointer and the profiles are written.
class MainWindowEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr || !HasTool("xdotool") || !HasTool("openbox") || !HasTool("trayer")) {
            GTEST_SKIP() << "needs an X display with xdotool, openbox and trayer";
        }
        static int argc = 1;
        static char name[] = "e2e";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            new QCoreApplication(argc, argv);
        }
        // A copy of the program in a folder of its own, so that its settings land there.
        folder_ = fs::temp_directory_path() / ("fw_e2e_" + std::to_string(std::random_device()()));
        fs::create_directories(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all);
        const fs::path built = fs::path(FW_BINARY_DIR) / "src" / "app";
        fs::copy_file(built / "fenwarde", folder_ / "fenwarde");
        fs::create_directory_symlink(fs::canonical(built / "skins"), folder_ / "skins");

        windowManager_.start("openbox", {});
        tray_.start("trayer", {});
        std::this_thread::sleep_for(500ms);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder_ / "runtime").string()));
        environment.remove("QT_QPA_PLATFORM");
        program_.setProcessEnvironment(environment);
        program_.start(QString::fromStdString((folder_ / "fenwarde").string()), {"Simulate"});
        ASSERT_TRUE(program_.waitForStarted(5000));
    }
    void TearDown() override
    {
        for (QProcess* process : {&program_, &tray_, &windowManager_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    std::vector<fs::path> ProfileFiles() const
    {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder_ / "config", error)) {
            if (entry.path().extension() == ".NFW") {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    fs::path folder_;
    QProcess windowManager_;
    QProcess tray_;
    QProcess program_;
};

TEST_F(MainWindowEndToEnd, ApplyWritesTheProfiles)
{
    std::string window;
    for (int i = 0; i < 300 && window.empty(); ++i) {
        window = RunTool("xdotool", {"search", "--onlyvisible", "--name", "Norvaltide Fenwarde gaming keyboard"});
        if (window.empty()) {
            std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_FALSE(window.empty()) << "the main window did not come up";
    window = window.substr(0, window.find('\n'));

    // The software keyboard's profiles exist once it was attached; they are written again by "Apply".
    for (const fs::path& file : ProfileFiles()) {
        fs::remove(file);
    }
    ASSERT_TRUE(ProfileFiles().empty());
    // "Apply" sits at (670, 552), 100 x 30, in the main skin.
    RunTool("xdotool", {"mousemove", "--window", QString::fromStdString(window), "720", "567"});
    RunTool("xdotool", {"click", "1"});
    for (int i = 0; i < 100 && ProfileFiles().size() < 5; ++i) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(ProfileFiles().size(), 5u);
    EXPECT_EQ(program_.state(), QProcess::Running);
}

} // namespace
