#pragma once

// The real program with its software keyboards ("Simulate") under the X server of the test run, with a window
// manager and a tray, and the helpers the end-to-end tests drive it with: xdotool, and element places read from
// the generated skins through fenwarde-tool.

#include "tests/support/poll.h"
#include "tests/support/run_tool.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool HasTool(const char* name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// The first line a program prints (empty when it prints nothing or fails).
inline std::string FirstLine(const std::string& program, const std::vector<std::string>& arguments)
{
    const fwtest::ProgramRun run = fwtest::RunProgram(program, arguments, 5s);
    return run.out.substr(0, run.out.find('\n'));
}

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where an element of a generated skin lies in its window, as fenwarde-tool reads the skin description.
inline std::optional<Rect> ElementRect(const fs::path& description, const std::string& name)
{
    const fwtest::ProgramRun run = fwtest::RunFenwardeTool({"skin", description.string()});
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(name + "\t", 0) == 0) {
            Rect rect;
            char comma = 0;
            std::istringstream numbers(line.substr(name.size() + 1));
            if (numbers >> rect.left >> comma >> rect.top >> comma >> rect.right >> comma >> rect.bottom) {
                return rect;
            }
        }
    }
    return std::nullopt;
}

// Starts the program in a folder of its own and ends it with its window manager and tray.
class ProgramUnderX : public ::testing::Test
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
        ASSERT_TRUE(fwtest::PollUntil(
            [] {
                return FirstLine("xprop", {"-root", "-notype", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                       std::string::npos;
            },
            10s))
            << "the window manager did not come up";
        ASSERT_TRUE(fwtest::PollUntil(
            [] {
                return !FirstLine("xdotool", {"search", "--class", "trayer"}).empty();
            },
            10s))
            << "the tray did not come up";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder_ / "runtime").string()));
        environment.remove("QT_QPA_PLATFORM");
        BeforeProgramStarts(environment);
        program_.setProcessEnvironment(environment);
        program_.start(QString::fromStdString((folder_ / "fenwarde").string()), {"Simulate"});
        ASSERT_TRUE(program_.waitForStarted(5000));
    }
    // A test's own settings files and environment, made before the program starts.
    virtual void BeforeProgramStarts(QProcessEnvironment&) {}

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

    // The first visible window of that name, waited for.
    static std::string WaitForWindow(const std::string& name, std::chrono::milliseconds limit)
    {
        std::string window;
        fwtest::PollUntil(
            [&] {
                window = FirstLine("xdotool", {"search", "--onlyvisible", "--name", name});
                return !window.empty();
            },
            limit);
        return window;
    }

    // A click with the pointer at the middle of a rectangle of the window.
    static void ClickAt(const std::string& window, const Rect& rect, int offsetX = 0, int offsetY = 0)
    {
        FirstLine("xdotool",
                  {"mousemove", "--sync", "--window", window, std::to_string(offsetX + (rect.left + rect.right) / 2),
                   std::to_string(offsetY + (rect.top + rect.bottom) / 2)});
        FirstLine("xdotool", {"click", "1"});
    }

    // The profile files of a model, by their extension (".NFW" for the VQ47, ".Q2" for the VQ31).
    std::vector<fs::path> ProfileFiles(const std::string& extension = ".NFW") const
    {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder_ / "config", error)) {
            if (entry.path().extension() == extension) {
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

} // namespace e2e
