// Keys pressed on the software keyboards from outside, as "Simulate" takes them from a named pipe: a key whose
// stored action launches a program or types a text is reported with that action's first word, nothing else is,
// and every line that asks for something else is ignored with a log line.

#include "tests/support/caught_log.h"
#include "tests/support/temp_folder.h"

#include "core/log.h"
#include "device/key_action.h"
#include "device/key_tables.h"
#include "device/protocol.h"
#include "emulator/key_press_line.h"
#include "emulator/software_keyboard.h"
#include "platform/event_loop.h"
#include "platform/linux/pipe_lines.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace proto = device::protocol;
using device::DeviceFunction;
using device::MacroEvent;
using emulator::SoftwareKeyboard;
using Bytes = std::vector<std::uint8_t>;
using fwtest::CaughtLog;

// Both software keyboards, F1 of the VQ31 set to type a text, F2 to launch a program and A to a plain key;
// their launch reports are collected.
class KeyboardsWithKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const device::ModelKind kind : {device::ModelKind::Vq31, device::ModelKind::Vq47}) {
            keyboards.push_back(std::make_shared<SoftwareKeyboard>(kind));
        }
        SoftwareKeyboard& q2 = *keyboards[0];
        Store(q2, "KEY_F1", device::FunctionEvent(DeviceFunction::TypeText));
        Store(q2, "KEY_F2", device::FunctionEvent(DeviceFunction::LaunchProgram));
        Store(q2, "KEY_A", device::KeyEvent(false, 0, 0x05));
        for (const auto& keyboard : keyboards) {
            keyboard->SetInputSink([this, model = keyboard->Model().name](Bytes report) {
                if (report.size() >= 4 && report[1] == proto::kLaunchRequest) {
                    reported.push_back(std::string(model) + " " + std::to_string(report[2] | (report[3] << 8)));
                }
            });
        }
    }

    static int KeyIndex(const SoftwareKeyboard& keyboard, const char* key)
    {
        return device::KeyIndexOf({keyboard.Layout().rows, keyboard.Layout().columns, keyboard.KeyMap()},
                                  device::KeyIdOf(key));
    }
    // What the program stores for a key: the first word with the key's index merged in for launch and text.
    static MacroEvent Store(SoftwareKeyboard& keyboard, const char* key, MacroEvent word)
    {
        const int index = KeyIndex(keyboard, key);
        EXPECT_GE(index, 0) << key;
        if (device::EventTypeOf(word) == device::EventType::DeviceFunction) {
            word = device::MergeKeyIndex(word, index);
        }
        const device::KeyAction action(device::ActionKind::Device, 0, 0, std::vector<MacroEvent>{word});
        const std::size_t address = keyboard.Model().protocol->KeyActionAddress(static_cast<std::size_t>(index));
        keyboard.ChangeOnKeyboard([&](core::MutableBytes memory) {
            std::copy(action.Bytes().begin(), action.Bytes().end(), memory.begin() + static_cast<long>(address));
        });
        return word;
    }
    std::string Reported(const char* key, DeviceFunction function) const
    {
        const MacroEvent word = device::MergeKeyIndex(device::FunctionEvent(function), KeyIndex(*keyboards[0], key));
        return "Q2 " + std::to_string(word);
    }

    std::vector<std::shared_ptr<SoftwareKeyboard>> keyboards;
    std::vector<std::string> reported;
};

TEST_F(KeyboardsWithKeys, LaunchAndTextKeysAreReportedWithTheirWord)
{
    EXPECT_TRUE(emulator::PressKeyOfLine("Q2 KEY_F1", keyboards));
    EXPECT_TRUE(emulator::PressKeyOfLine("Q2 KEY_F2", keyboards));
    EXPECT_EQ(reported, (std::vector<std::string>{Reported("KEY_F1", DeviceFunction::TypeText),
                                                  Reported("KEY_F2", DeviceFunction::LaunchProgram)}));
}

TEST_F(KeyboardsWithKeys, EverythingElseIsIgnoredAndSaid)
{
    const std::vector<std::string> lines = {
        "Q2 KEY_A",         // a plain key: the keyboard types it itself
        "Fenwarde KEY_F1",  // the other keyboard's F1 has no such action
        "Q2 KEY_NOSUCH",    // no such key
        "Q2 KEY_FN",        // a key that cannot be assigned
        "VQ99 KEY_F1",      // no such keyboard
        "Q2",               // no key
        "Q2  KEY_F1",       // not one space
        "Q2 KEY_F1 KEY_F2", // one key a line
        "",
    };
    for (const std::string& line : lines) {
        CaughtLog log;
        EXPECT_FALSE(emulator::PressKeyOfLine(line, keyboards)) << line;
        EXPECT_EQ(log.lines.size(), 1u) << line;
    }
    EXPECT_TRUE(reported.empty());
}

// Lines written into the pipe reach the handler whole, in order; one over the limit is dropped and said.
TEST(PipeLines, LinesArriveWholeAndOverlongOnesAreDropped)
{
    fwtest::TempFolder folder("fw_pipe");
    const std::filesystem::path path = folder / "keys";
    platform::QueueEventLoop loop;
    std::vector<std::string> lines;
    const std::unique_ptr<platform::FdWatch> watch =
        platform::WatchPipeLines(path, loop, [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(std::filesystem::is_fifo(path)) << "made when missing";
    CaughtLog log;
    {
        std::ofstream pipe(path);
        pipe << "Q2 KEY_F1\n" << std::string(platform::kMaxPipeLine + 1, 'x') << "\nQ2 KEY_F2\nQ2 KEY";
    }
    loop.ProcessEvents(std::chrono::microseconds(0));
    EXPECT_EQ(lines, (std::vector<std::string>{"Q2 KEY_F1", "Q2 KEY_F2"}));
    EXPECT_EQ(log.lines.size(), 1u);
    {
        std::ofstream pipe(path);
        pipe << "_F3\n" << std::string(platform::kMaxPipeLine, 'y') << "\n";
    }
    loop.ProcessEvents(std::chrono::microseconds(0));
    ASSERT_EQ(lines.size(), 4u) << "a writer that comes later is read too";
    EXPECT_EQ(lines[2], "Q2 KEY_F3");
    EXPECT_EQ(lines[3].size(), platform::kMaxPipeLine);
}

TEST(PipeLines, SomethingElseAtThePathIsNotRead)
{
    fwtest::TempFolder folder("fw_pipe");
    platform::QueueEventLoop loop;
    CaughtLog log;
    EXPECT_EQ(platform::WatchPipeLines(folder.WriteText("file", "Q2 KEY_F1\n"), loop, {}), nullptr);
    EXPECT_EQ(platform::WatchPipeLines(folder / "no folder" / "keys", loop, {}), nullptr);
    // What is read presses keys: a link to a pipe, a pipe others may write and one of another user are not read.
    const std::filesystem::path own = folder / "own";
    ASSERT_EQ(::mkfifo(own.c_str(), S_IRUSR | S_IWUSR), 0);
    std::filesystem::create_symlink(own, folder / "link");
    EXPECT_EQ(platform::WatchPipeLines(folder / "link", loop, {}), nullptr);
    const std::filesystem::path open = folder / "open";
    ASSERT_EQ(::mkfifo(open.c_str(), S_IRUSR | S_IWUSR), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0622), 0);
    EXPECT_EQ(platform::WatchPipeLines(open, loop, {}), nullptr);
    std::size_t told = 4;
    if (::geteuid() == 0) {
        const std::filesystem::path foreign = folder / "foreign";
        ASSERT_EQ(::mkfifo(foreign.c_str(), S_IRUSR | S_IWUSR), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 4321, 4321), 0);
        EXPECT_EQ(platform::WatchPipeLines(foreign, loop, {}), nullptr);
        ++told;
    }
    EXPECT_NE(platform::WatchPipeLines(own, loop, {}), nullptr) << "the user's own pipe is read";
    EXPECT_EQ(log.lines.size(), told);
}

} // namespace
