#pragma once

// The end-to-end tests' desktop: a window manager and a tray on the test run's X server, a copy of the real
// program in a folder of its own, the positions of skin elements as fenwarde-tool reads them, and the
// fixture that starts the program with its software keyboards ("Simulate") on that desktop.

#include "tests/support/poll.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

#include "device/model_table.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fwtest {

inline bool HasTool(const char* name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// The first line a program prints (empty when it prints nothing or fails).
inline std::string FirstLine(const std::string& program, const std::vector<std::string>& arguments)
{
    using namespace std::chrono_literals;
    const ProgramRun run = RunProgram(program, arguments, 5s);
    return run.out.substr(0, run.out.find('\n'));
}

struct ElementArea
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where an element of a generated skin lies in its window, as fenwarde-tool reads the skin description.
inline std::optional<ElementArea> ElementRect(const std::filesystem::path& description, const std::string& name)
{
    const ProgramRun run = RunFenwardeTool({"skin", description.string()});
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(name + "\t", 0) == 0) {
            ElementArea rect;
            char comma = 0;
            std::istringstream numbers(line.substr(name.size() + 1));
            if (numbers >> rect.left >> comma >> rect.top >> comma >> rect.right >> comma >> rect.bottom) {
                return rect;
            }
        }
    }
    return std::nullopt;
}

// The first visible window whose name is this, empty when none shows within the limit.
inline std::string WaitForWindow(const std::string& name, std::chrono::milliseconds limit)
{
    std::string window;
    PollUntil(
        [&] {
            window = FirstLine("xdotool", {"search", "--onlyvisible", "--name", name});
            return !window.empty();
        },
        limit);
    return window;
}

// A click with the pointer in the middle of the area, in the window's coordinates moved by the offset (the
// place of the area's parent element).
inline void ClickIn(const std::string& window, const ElementArea& area, int offsetX = 0, int offsetY = 0)
{
    FirstLine("xdotool",
              {"mousemove", "--sync", "--window", window, std::to_string(offsetX + (area.left + area.right) / 2),
               std::to_string(offsetY + (area.top + area.bottom) / 2)});
    FirstLine("xdotool", {"click", "1"});
}

// The profile files of a model in a program folder, by their extension (".NFW" for the VQ47, ".Q2" for the
// VQ31).
inline std::vector<std::filesystem::path> ProfileFiles(const std::filesystem::path& folder,
                                                       const std::string& extension)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "config", error)) {
        if (entry.path().extension() == extension) {
            files.push_back(entry.path());
        }
    }
    return files;
}

// The settings memory of a model's software keyboard as its writes into it show in the program's "hid" log.
inline std::vector<std::uint8_t> WrittenMemory(const std::string& log, const device::ModelEntry& model)
{
    std::vector<std::uint8_t> memory(model.protocol->MemorySize(), 0);
    const std::regex stored("the " + std::string(model.name) +
                            " software keyboard stored at 0x([0-9A-F]{4}): ([0-9A-F]*)");
    for (auto match = std::sregex_iterator(log.begin(), log.end(), stored); match != std::sregex_iterator(); ++match) {
        const std::size_t address = std::stoul((*match)[1].str(), nullptr, 16);
        const std::string hex = (*match)[2].str();
        for (std::size_t i = 0; i + 1 < hex.size() && address + i / 2 < memory.size(); i += 2) {
            memory[address + i / 2] = static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
        }
    }
    return memory;
}

// openbox, trayer and the program copy; Skip() tells why the desktop cannot run here.
class DesktopSession
{
public:
    DesktopSession()
    {
        if (std::getenv("DISPLAY") == nullptr || !HasTool("xdotool") || !HasTool("openbox") || !HasTool("trayer")) {
            skip_ = "needs an X display with xdotool, openbox and trayer";
            return;
        }
        static int argc = 1;
        static char name[] = "e2e";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            new QCoreApplication(argc, argv);
        }
        // A copy of the program in a folder of its own, so that its settings land there.
        temp_ = std::make_unique<TempFolder>("fw_e2e");
        folder_ = temp_->Path();
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        const std::filesystem::path built = std::filesystem::path(FW_BINARY_DIR) / "src" / "app";
        std::filesystem::copy_file(built / "fenwarde", folder_ / "fenwarde");
        std::filesystem::create_directory_symlink(std::filesystem::canonical(built / "skins"), folder_ / "skins");
    }
    ~DesktopSession()
    {
        for (QProcess* process : {&program_, &tray_, &windowManager_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    const std::string& Skip() const { return skip_; }

    // Empty when the window manager and the tray came up, else what did not.
    std::string StartDesktop()
    {
        using namespace std::chrono_literals;
        // A window manager of an earlier test leaves its mark on the root window: wait until the window it
        // names is alive and carries a window manager's name.
        const auto managed = [] {
            const std::string mark = FirstLine("xprop", {"-root", "-notype", "_NET_SUPPORTING_WM_CHECK"});
            const std::size_t id = mark.find("0x");
            if (id == std::string::npos) {
                return false;
            }
            const std::string name = FirstLine("xprop", {"-id", mark.substr(id), "-notype", "_NET_WM_NAME"});
            return name.find("_NET_WM_NAME = ") != std::string::npos;
        };
        // A loaded machine may bring them up slowly: the bounds are generous, the waits end as soon as they are up.
        // openbox takes the screen over from one an earlier test left behind (--replace); a helper that exits
        // before it is up (the screen was still taken) is started again.
        if (!StartKept(windowManager_, "openbox", {"--replace"}, managed)) {
            return "the window manager did not come up";
        }
        if (!StartKept(tray_, "trayer", {}, [] {
                return !FirstLine("xdotool", {"search", "--class", "trayer"}).empty();
            })) {
            return "the tray did not come up";
        }
        return {};
    }

    // Starts the program copy; prepare may change its environment and write its settings files first.
    bool StartProgram(const std::vector<std::string>& arguments,
                      const std::function<void(QProcessEnvironment&)>& prepare = {})
    {
        QProcessEnvironment values = QProcessEnvironment::systemEnvironment();
        values.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder_ / "runtime").string()));
        values.remove("QT_QPA_PLATFORM");
        if (prepare) {
            prepare(values);
        }
        program_.setProcessEnvironment(values);
        program_.setStandardErrorFile(QString::fromStdString((folder_ / "stderr.txt").string()));
        QStringList words;
        for (const std::string& word : arguments) {
            words << QString::fromStdString(word);
        }
        program_.start(QString::fromStdString((folder_ / "fenwarde").string()), words);
        return program_.waitForStarted(5000);
    }

    // Ends the program as "fenwarde Destroy" from a second start does, and waits until it has gone.
    bool StopProgram()
    {
        QProcess destroy;
        destroy.setProcessEnvironment(program_.processEnvironment());
        destroy.start(QString::fromStdString((folder_ / "fenwarde").string()), {"Destroy"});
        return destroy.waitForFinished(30000) && program_.waitForFinished(30000);
    }

    // What the program wrote on its standard error so far.
    std::string ErrorOutput() const
    {
        std::ifstream file(folder_ / "stderr.txt");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    const std::filesystem::path& Folder() const { return folder_; }
    QProcess& Program() { return program_; }
    const QProcess& Program() const { return program_; }

private:
    static bool StartKept(QProcess& process, const QString& program, const QStringList& arguments,
                          const std::function<bool()>& ready)
    {
        using namespace std::chrono_literals;
        process.start(program, arguments);
        return PollUntil(
            [&] {
                if (ready()) {
                    return true;
                }
                if (process.state() == QProcess::NotRunning || process.waitForFinished(0)) {
                    process.start(program, arguments);
                }
                return false;
            },
            60s);
    }

    std::string skip_;
    // Removed with everything in it after the processes above have ended.
    std::unique_ptr<TempFolder> temp_;
    std::filesystem::path folder_;
    QProcess windowManager_;
    QProcess tray_;
    QProcess program_;
};

// The program with "Simulate" on the desktop, ended with it after the test.
class ProgramUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!desktop_.Skip().empty()) {
            GTEST_SKIP() << desktop_.Skip();
        }
        const std::string failed = desktop_.StartDesktop();
        ASSERT_TRUE(failed.empty()) << failed;
        ASSERT_TRUE(desktop_.StartProgram(
            {"Simulate"}, [this](QProcessEnvironment& environment) { BeforeProgramStarts(environment); }));
    }

    // A test's own settings files and environment, made before the program starts.
    virtual void BeforeProgramStarts(QProcessEnvironment&) {}

    std::vector<std::filesystem::path> ProfileFiles(const std::string& extension = ".NFW") const
    {
        return fwtest::ProfileFiles(desktop_.Folder(), extension);
    }
    // A click that opens a popup menu of the program, and keys typed into the menu once it shows.
    void ChooseFromPopup(const std::string& window, const ElementArea& area, int offsetX, int offsetY,
                         const std::vector<std::string>& keys)
    {
        using namespace std::chrono_literals;
        const std::size_t before = VisibleWindows();
        ClickIn(window, area, offsetX, offsetY);
        ASSERT_TRUE(PollUntil([&] { return VisibleWindows() > before; }, 5s)) << "no popup menu opened";
        std::vector<std::string> words = {"key", "--delay", "60"};
        words.insert(words.end(), keys.begin(), keys.end());
        FirstLine("xdotool", words);
    }
    // How many windows of the program show now.
    std::size_t VisibleWindows() const
    {
        using namespace std::chrono_literals;
        const ProgramRun run = RunProgram(
            "xdotool", {"search", "--onlyvisible", "--pid", std::to_string(desktop_.Program().processId())}, 5s);
        return static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
    }
    const std::filesystem::path& Folder() const { return desktop_.Folder(); }
    std::filesystem::path Skins() const { return desktop_.Folder() / "skins"; }

    DesktopSession desktop_;
};

} // namespace fwtest
