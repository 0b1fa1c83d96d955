// Launch and text keys of the first keyboard (the VQ31, "Q2") set up with the pointer and the keyboard only,
// element places read from the generated skins: F1 gets a text through the assignment menu and the text dialog,
// F2 the launch of a script whose path holds a space and a quote, and "Apply" writes both to the software
// keyboard. Pressed there (through the pipe "Simulate" reads key presses from), F2 runs the script once and F1
// types the text into the focused edit of another program.

#include "tests/support/e2e_desktop.h"

#include "device/key_action.h"
#include "device/key_tables.h"
#include "device/keyboard_layout.h"
#include "device/model/model_factories.h"
#include "device/model/profile_store.h"
#include "device/model_table.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace fwtest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using device::DeviceFunction;

const device::ModelEntry& kModel = device::kModelTable[0];
constexpr const char* kText = "Grüße, ñ — 日本 ✓";
constexpr const char* kTargetTitle = "fenwarde typing target";

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class KeyActionsEndToEnd : public ProgramUnderX
{
protected:
    void BeforeProgramStarts(QProcessEnvironment& environment) override
    {
        environment.insert("FENWARDE_LOG", "hid");
        environment.insert("FENWARDE_SIMULATE_KEYS", QString::fromStdString(Keys().string()));
    }
    void TearDown() override
    {
        for (QProcess* process : {&target_, &clipboard_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    fs::path Keys() const { return Folder() / "keys"; }

    // A key pressed on the software keyboard; false when the program does not read the pipe.
    bool Press(const std::string& key) const
    {
        const std::string line = std::string(kModel.name) + " " + key + "\n";
        const int fd = ::open(Keys().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        return written;
    }

    int KeyIndex(const char* key) const
    {
        const device::PhysicalLayout& layout = device::DescriptionOf(kModel.kind).physicalLayout();
        const auto keyMap = device::KeyMapOf(layout);
        return device::KeyIndexOf({layout.rows, layout.columns, keyMap}, device::KeyIdOf(key));
    }

    // Whether the keyboard's memory holds a launch or text action for the key.
    bool KeyboardHolds(const char* key, DeviceFunction function) const
    {
        const int index = KeyIndex(key);
        const std::vector<std::uint8_t> memory = WrittenMemory(desktop_.ErrorOutput(), kModel);
        const auto action = device::KeyAction::FromBytes(core::Bytes(memory).subspan(
            kModel.protocol->KeyActionAddress(static_cast<std::size_t>(index)), device::KeyAction::kSize));
        return action && action->Word(0) == device::MergeKeyIndex(device::FunctionEvent(function), index);
    }

    // The text the profile files hold for a key (the first file that holds one).
    std::string StoredText(const char* key) const
    {
        for (const fs::path& file : ProfileFiles(".Q2")) {
            const auto profile = device::ProfileStore::ReadProfileFile(device::DescriptionOf(kModel.kind), file);
            if (!profile) {
                continue;
            }
            const std::string text = device::ReadKeyText(profile->KeyTextArea(KeyIndex(key)));
            if (!text.empty()) {
                return text;
            }
        }
        return {};
    }

    // Puts a text into the focused edit through the clipboard. xdotool types characters off the keymap on a key
    // code it remaps for each, and on a busy machine the edit reads some of them with the keymap before: that
    // would test xdotool, not the program.
    void Paste(const std::string& text)
    {
        if (clipboard_.state() != QProcess::NotRunning) {
            clipboard_.kill();
            clipboard_.waitForFinished(2000);
        }
        // -quiet: xclip stays in the foreground and serves the clipboard until it is ended.
        clipboard_.start("xclip", {"-selection", "clipboard", "-quiet"});
        ASSERT_TRUE(clipboard_.waitForStarted(5000)) << "xclip did not start";
        clipboard_.write(text.data(), static_cast<qint64>(text.size()));
        clipboard_.waitForBytesWritten(5000);
        clipboard_.closeWriteChannel();
        ASSERT_TRUE(PollUntil(
            [&] {
                return FirstLine("xclip", {"-o", "-selection", "clipboard"}) == text;
            },
            10s))
            << "the clipboard does not hold the text";
        FirstLine("xdotool", {"key", "ctrl+a", "ctrl+v"});
    }

    // Opens the assignment menu of a key, chooses the item that many lines down, and confirms the dialog it
    // opens with this text typed into its edit.
    void AssignThroughDialog(const std::string& main, const char* key, int itemsDown, const char* skin,
                             const std::string& title, const std::string& text)
    {
        const std::optional<ElementArea> pagePos = ElementRect(Skins() / "skin_main.ini", "Page Pos");
        const std::optional<ElementArea> keyboardPos =
            ElementRect(Skins() / std::string(kModel.name) / "skin_backlight.ini", "Keyboard Pos");
        const std::optional<ElementArea> keyArea =
            ElementRect(Skins() / std::string(kModel.name) / "skin_keyboard.ini", key);
        const std::optional<ElementArea> ok = ElementRect(Skins() / skin, "Ok");
        ASSERT_TRUE(pagePos && keyboardPos && keyArea && ok) << "an element is missing from the generated skins";
        std::vector<std::string> keys(static_cast<std::size_t>(itemsDown), "Down");
        keys.push_back("Return");
        ChooseFromPopup(main, *keyArea, pagePos->left + keyboardPos->left, pagePos->top + keyboardPos->top, keys);
        const std::string dialog = WaitForWindow(title, 10s);
        ASSERT_FALSE(dialog.empty()) << title << " did not open";
        // The edit has the focus.
        Paste(text);
        ClickIn(dialog, *ok);
        ASSERT_TRUE(PollUntil(
            [&] {
                return FirstLine("xdotool", {"search", "--onlyvisible", "--name", title}).empty();
            },
            10s))
            << title << " did not close";
    }

    QProcess target_;
    QProcess clipboard_;
};

TEST_F(KeyActionsEndToEnd, ATextKeyTypesItsTextAndALaunchKeyRunsItsProgramOnce)
{
    const fs::path folder = Folder() / "a b'c";
    const fs::path script = folder / "run me.sh";
    const fs::path ran = Folder() / "ran.txt";
    const fs::path typed = Folder() / "typed.txt";
    fs::create_directories(folder);
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho ran >> \"" << ran.string() << "\"\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    const std::optional<ElementArea> assignmentTab = ElementRect(Skins() / "skin_main.ini", "Page3");
    const std::optional<ElementArea> apply = ElementRect(Skins() / "skin_main.ini", "Apply");
    ASSERT_TRUE(assignmentTab && apply);

    const std::string main = WaitForWindow("Norvaltide Fenwarde gaming keyboard", 30s);
    ASSERT_FALSE(main.empty()) << "the main window did not come up";
    ASSERT_TRUE(PollUntil([&] { return ProfileFiles(".Q2").size() == 5u; }, 30s)) << "no keyboard was attached";
    ClickIn(main, *assignmentTab);
    // Under the hidden macro submenu: the macro manager, the launch of a program, a text.
    AssignThroughDialog(main, "KEY_F1", 3, "skin_send_string.ini", "Assign a string", kText);
    AssignThroughDialog(main, "KEY_F2", 2, "skin_lanuch_program.ini", "Launch Program", script.string());
    ClickIn(main, *apply);
    ASSERT_TRUE(PollUntil(
        [&] {
            return KeyboardHolds("KEY_F1", DeviceFunction::TypeText) &&
                   KeyboardHolds("KEY_F2", DeviceFunction::LaunchProgram);
        },
        30s))
        << "the keyboard did not get the launch and text keys";
    ASSERT_EQ(StoredText("KEY_F1"), kText) << "the text dialog's text did not reach the profile whole";

    // The test runs set the offscreen platform; the target must be a window on the X display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    target_.setProcessEnvironment(environment);
    target_.start(FW_TYPING_TARGET, {QString::fromStdString(typed.string())});
    const std::string target = WaitForWindow(kTargetTitle, 10s);
    ASSERT_FALSE(target.empty()) << "the typing target did not come up";
    FirstLine("xdotool", {"windowactivate", "--sync", target});
    ASSERT_TRUE(PollUntil([&] { return FirstLine("xdotool", {"getactivewindow"}) == target; }, 10s))
        << "the typing target has no focus";

    ASSERT_TRUE(Press("KEY_F2")) << "the program does not read " << Keys();
    EXPECT_TRUE(PollUntil([&] { return ReadText(ran) == "ran\n"; }, 10s)) << "the script did not run";
    ASSERT_TRUE(Press("KEY_F1"));
    EXPECT_TRUE(PollUntil([&] { return ReadText(typed) == kText; }, 15s)) << ReadText(typed);
    // The text was typed after the launch: a second start of the script would have shown by now.
    EXPECT_EQ(ReadText(ran), "ran\n");
    const std::string log = desktop_.ErrorOutput();
    EXPECT_NE(log.find("software keyboard reports key KEY_F1"), std::string::npos);
    EXPECT_NE(log.find("software keyboard reports key KEY_F2"), std::string::npos);
}

} // namespace
