#include "tests/support/e2e_desktop.h"

#include "core/file_io.h"
#include "device/key_action.h"
#include "macro/macro_files.h"

#include <algorithm>

namespace {

using namespace fwtest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using device::MacroEvent;

// The key words of a macro without its delays.
std::vector<MacroEvent> KeyWords(const device::KeyAction& action)
{
    std::vector<MacroEvent> words = action.Events();
    std::erase_if(words, [](MacroEvent word) { return device::EventTypeOf(word) == device::EventType::Delay; });
    return words;
}

// The record that carries the macro's name in a profile file (names are UTF-16 at the start of a record).
std::optional<device::ButtonRecord> RecordNamed(const fs::path& file, const std::u16string& name)
{
    const std::vector<std::uint8_t> data = core::ReadWholeFile(file).value_or(std::vector<std::uint8_t>{});
    std::vector<std::uint8_t> pattern;
    for (char16_t unit : name) {
        pattern.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        pattern.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    const auto found = std::search(data.begin(), data.end(), pattern.begin(), pattern.end());
    const auto offset = static_cast<std::size_t>(found - data.begin());
    if (found == data.end() || offset + device::ButtonRecord::kSize > data.size()) {
        return std::nullopt;
    }
    return device::ButtonRecord::FromBytes(core::Bytes(data).subspan(offset, device::ButtonRecord::kSize));
}

// The assignment page of the first keyboard (the VQ31, "Q2"): its key A opens the button-assignment menu, whose
// first item is the macro manager. A new macro is recorded from typed keys and a held one, saved and assigned to the
// key.
using MacroManagerEndToEnd = ProgramUnderX;

TEST_F(MacroManagerEndToEnd, RecordedMacroIsSavedAndAssignedToTheKey)
{
    const fs::path skins = Skins();
    const std::optional<ElementArea> pagePos = ElementRect(skins / "skin_main.ini", "Page Pos");
    const std::optional<ElementArea> assignmentTab = ElementRect(skins / "skin_main.ini", "Page3");
    const std::optional<ElementArea> apply = ElementRect(skins / "skin_main.ini", "Apply");
    const std::optional<ElementArea> keyboardPos = ElementRect(skins / "Q2" / "skin_backlight.ini", "Keyboard Pos");
    const std::optional<ElementArea> keyA = ElementRect(skins / "Q2" / "skin_keyboard.ini", "KEY_A");
    const std::optional<ElementArea> newMacro = ElementRect(skins / "skin_macro_manager.ini", "BUTTON_New");
    const std::optional<ElementArea> record = ElementRect(skins / "skin_macro_manager.ini", "BUTTON_Start_Record");
    const std::optional<ElementArea> save = ElementRect(skins / "skin_macro_manager.ini", "Ok");
    ASSERT_TRUE(pagePos && assignmentTab && apply && keyboardPos && keyA && newMacro && record && save)
        << "an element is missing from the generated skins";

    const std::string main = WaitForWindow("Norvaltide Fenwarde gaming keyboard", 30s);
    ASSERT_FALSE(main.empty()) << "the main window did not come up";
    ASSERT_TRUE(PollUntil([&] { return ProfileFiles().size() == 5u; }, 30s)) << "no keyboard was attached";

    ClickIn(main, *assignmentTab);
    // The menu opens under the key; its first item is the macro manager.
    ChooseFromPopup(main, *keyA, pagePos->left + keyboardPos->left, pagePos->top + keyboardPos->top,
                    {"Down", "Return"});
    const std::string manager = WaitForWindow("Macro manager", 10s);
    ASSERT_FALSE(manager.empty()) << "the macro manager did not open";

    ClickIn(manager, *newMacro);
    ClickIn(manager, *record);
    FirstLine("xdotool", {"type", "--delay", "40", "abc"});
    // A key held past the server's repeat delay repeats as release and press pairs: it records one press and one
    // release all the same.
    FirstLine("xdotool", {"keydown", "d", "sleep", "1.2", "keyup", "d"});
    // The pointer stays on the record button: the second click stops the recording.
    ClickIn(manager, *record);
    // The name edit had the focus while recording: Enter names the macro from it, which must not hold the keys.
    FirstLine("xdotool", {"key", "Return"});
    ClickIn(manager, *save);
    ASSERT_TRUE(PollUntil(
        [&] {
            return FirstLine("xdotool", {"search", "--onlyvisible", "--name", "Macro manager"}).empty();
        },
        10s))
        << "the macro manager did not close";
    ClickIn(main, *apply);

    const std::vector<MacroEvent> typed = {0x0004, 0x4004, 0x0005, 0x4005, 0x0006, 0x4006, 0x0007, 0x4007};
    std::optional<macro::MacroStoreImage> store;
    ASSERT_TRUE(PollUntil(
        [&] {
            const auto data = core::ReadWholeFile(desktop_.Folder() / "config" / "macro.lum");
            store = data ? macro::ParseMacroStore(*data) : std::nullopt;
            return store && store->count == 1;
        },
        10s))
        << "macro.lum holds no macro";
    const device::ButtonRecord& saved = store->slots[0];
    EXPECT_EQ(saved.Name(), "New-00001");
    EXPECT_EQ(KeyWords(saved.Action()), typed);

    std::optional<device::ButtonRecord> onKey;
    ASSERT_TRUE(PollUntil(
        [&] {
            for (const fs::path& file : ProfileFiles(".Q2")) {
                onKey = RecordNamed(file, saved.Name16());
                if (onKey.has_value() && KeyWords(onKey->Action()) == typed) {
                    return true;
                }
            }
            return false;
        },
        10s))
        << "the key's record in the profile does not hold the macro";
    EXPECT_EQ(onKey->Action().Events(), saved.Action().Events());
    EXPECT_EQ(desktop_.Program().state(), QProcess::Running);
}

} // namespace
