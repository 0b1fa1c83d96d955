// The pages of the first keyboard (the VQ31, "Q2") driven with the pointer and the keyboard only, element places
// read from the generated skins: an effect chosen from the backlight page's drop-down reaches the software
// keyboard live, a brightness dragged with the pointer is shown as it goes and kept when the effect changes, Mute
// chosen for the A key reaches the keyboard and the profile with "Apply" and is still there after the program was
// restarted, and the repeat speed slider moves the X server's key repeat rate.

#include "tests/support/e2e_desktop.h"

#include "core/file_io.h"
#include "core/picture.h"
#include "device/action_catalogue.h"
#include "device/key_tables.h"
#include "device/keyboard_layout.h"
#include "device/model/model_factories.h"
#include "device/model/profile_layout.h"
#include "device/model_table.h"
#include "device/pages/page_elements.h"
#include "emulator/kept_keyboard.h"
#include "platform/linux/xkb_key_repeat.h"
#include "skin/skin_description.h"

#include <algorithm>
#include <memory>

namespace {

using namespace fwtest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kMainWindow = "Norvaltide Fenwarde gaming keyboard";
const device::ModelEntry& kModel = device::kModelTable[0];

class ModelPagesEndToEnd : public ProgramUnderX
{
protected:
    void BeforeProgramStarts(QProcessEnvironment& environment) override
    {
        environment.insert("FENWARDE_LOG", "hid,device");
    }

    // The main window once the keyboards were attached, or empty.
    std::string AttachedMainWindow()
    {
        const std::string window = WaitForWindow(kMainWindow, 30s);
        if (window.empty() || !PollUntil([&] { return ProfileFiles(".Q2").size() == 5u; }, 30s)) {
            return {};
        }
        return window;
    }

    // An element of a page skin of the model, in the main window's coordinates.
    std::optional<ElementArea> PageElement(const std::string& skin, const std::string& name) const
    {
        const std::optional<ElementArea> page = ElementRect(Skins() / "skin_main.ini", "Page Pos");
        std::optional<ElementArea> area = ElementRect(Skins() / std::string(kModel.name) / skin, name);
        if (!page || !area) {
            return std::nullopt;
        }
        area->left += page->left;
        area->right += page->left;
        area->top += page->top;
        area->bottom += page->top;
        return area;
    }

    void ClickTab(const std::string& window, const char* tab) const
    {
        const std::optional<ElementArea> area = ElementRect(Skins() / "skin_main.ini", tab);
        ASSERT_TRUE(area.has_value()) << tab;
        ClickIn(window, *area);
    }
};

bool SameAction(const std::optional<device::KeyAction>& action, const device::KeyAction& wanted)
{
    return action.has_value() && action->Kind() == wanted.Kind() && action->Events() == wanted.Events();
}

TEST_F(ModelPagesEndToEnd, EffectChosenFromTheDropDownReachesTheKeyboardLive)
{
    const std::optional<ElementArea> dropDown = PageElement("skin_backlight.ini", "Backlight Effect");
    ASSERT_TRUE(dropDown.has_value());
    const std::string window = AttachedMainWindow();
    ASSERT_FALSE(window.empty()) << "the main window or the keyboards did not come up";

    // The keyboard leaves the factory with effect 5: the first item of the menu that is another.
    const auto& order = device::DescriptionOf(kModel.kind).effectMenuOrder;
    const auto other = std::find_if(order.begin(), order.end(), [](std::uint8_t code) { return code != 5; });
    ASSERT_NE(other, order.end());
    std::vector<std::string> keys(static_cast<std::size_t>(other - order.begin()) + 1, "Down");
    keys.push_back("Return");

    ClickTab(window, "Page2");
    ChooseFromPopup(window, *dropDown, 0, 0, keys);
    const std::string expected = "the " + std::string(kModel.name) +
                                 " software keyboard shows the live state with effect " + std::to_string(*other);
    EXPECT_TRUE(PollUntil([&] { return desktop_.ErrorOutput().find(expected) != std::string::npos; }, 10s)) << expected;
    EXPECT_EQ(desktop_.Program().state(), QProcess::Running);
}

// The brightness thumb is dragged with the pointer, in steps: the keyboard shows the brightness under the pointer while
// the button is still down, and what was dragged stays when another effect is chosen and the page refreshes.
TEST_F(ModelPagesEndToEnd, ADraggedBrightnessIsShownAsItGoesAndKept)
{
    const std::optional<ElementArea> slider = PageElement("skin_backlight.ini", "Brightness");
    const std::optional<ElementArea> dropDown = PageElement("skin_backlight.ini", "Backlight Effect");
    const std::optional<core::Bitmap24> thumb =
        core::ReadPicture(Skins() / std::string(skin::kThumbFiles[0]), core::JpegPerformance::BestSpeed, nullptr);
    ASSERT_TRUE(slider && dropDown && thumb);
    const std::string window = AttachedMainWindow();
    ASSERT_FALSE(window.empty()) << "the main window or the keyboards did not come up";
    ClickTab(window, "Page2");

    // The thumb's middle at a position of the slider, in the window.
    const int maximum = pages::kBacklightSliders[0].maximum;
    const int free = slider->right - slider->left - thumb->Width();
    const auto at = [&](int position) { return slider->left + position * free / maximum + thumb->Width() / 2; };
    const std::string y = std::to_string((slider->top + slider->bottom) / 2);
    const auto move = [&](int x) {
        FirstLine("xdotool", {"mousemove", "--sync", "--window", window, std::to_string(x), y});
    };
    const auto shown = [&](int brightness) {
        return "software keyboard shows the live state with effect 5 and brightness " + std::to_string(brightness);
    };
    // The factory brightness is 4: the drag starts on the thumb there and ends on 2, one step at a time.
    move(at(4));
    FirstLine("xdotool", {"mousedown", "1"});
    for (const int position : {3, 2}) {
        move(at(position));
        EXPECT_TRUE(PollUntil([&] { return desktop_.ErrorOutput().find(shown(position)) != std::string::npos; }, 10s))
            << "not shown while the button is down: " << shown(position);
    }
    FirstLine("xdotool", {"mouseup", "1"});

    const auto& order = device::DescriptionOf(kModel.kind).effectMenuOrder;
    const auto other = std::find_if(order.begin(), order.end(), [](std::uint8_t code) { return code != 5; });
    ASSERT_NE(other, order.end());
    std::vector<std::string> keys(static_cast<std::size_t>(other - order.begin()) + 1, "Down");
    keys.push_back("Return");
    ChooseFromPopup(window, *dropDown, 0, 0, keys);
    const std::string kept =
        "software keyboard shows the live state with effect " + std::to_string(*other) + " and brightness 2";
    EXPECT_TRUE(PollUntil([&] { return desktop_.ErrorOutput().find(kept) != std::string::npos; }, 10s)) << kept;
}

TEST_F(ModelPagesEndToEnd, MuteChosenForAKeyIsWrittenByApplyAndOutlivesARestart)
{
    const std::optional<ElementArea> picture = PageElement("skin_backlight.ini", "Keyboard Pos");
    const std::optional<ElementArea> keyA =
        ElementRect(Skins() / std::string(kModel.name) / "skin_keyboard.ini", "KEY_A");
    const std::optional<ElementArea> apply = ElementRect(Skins() / "skin_main.ini", "Apply");
    ASSERT_TRUE(picture && keyA && apply);
    const device::KeyAction* mute = device::BuiltInAction("Mute");
    ASSERT_NE(mute, nullptr);
    const device::PhysicalLayout& layout = device::DescriptionOf(kModel.kind).physicalLayout();
    const auto keyMap = device::KeyMapOf(layout);
    const int keyIndex = device::KeyIndexOf({layout.rows, layout.columns, keyMap}, device::KeyIdOf("KEY_A"));
    ASSERT_GE(keyIndex, 0);
    const std::string window = AttachedMainWindow();
    ASSERT_FALSE(window.empty()) << "the main window or the keyboards did not come up";

    ClickTab(window, "Page3");
    // Multimedia is the fourth item of the menu, Mute the sixth of its submenu.
    ChooseFromPopup(window, *keyA, picture->left, picture->top,
                    {"Down", "Down", "Down", "Down", "Right", "Down", "Down", "Down", "Down", "Down", "Return"});
    ClickIn(window, *apply);

    const auto index = static_cast<std::size_t>(keyIndex);
    const std::uint16_t address = kModel.protocol->KeyActionAddress(index);
    EXPECT_TRUE(PollUntil(
        [&] {
            const std::vector<std::uint8_t> memory = WrittenMemory(desktop_.ErrorOutput(), kModel);
            return SameAction(
                device::KeyAction::FromBytes(core::Bytes(memory).subspan(address, device::KeyAction::kSize)), *mute);
        },
        30s))
        << "the keyboard's key action of A is not Mute";
    const device::ProfileLayout profile = device::MakeProfileLayout(*kModel.protocol);
    const auto aProfileHoldsMute = [&] {
        for (const fs::path& file : ProfileFiles(".Q2")) {
            const std::vector<std::uint8_t> data = core::ReadWholeFile(file).value_or(std::vector<std::uint8_t>{});
            if (data.size() != profile.size) {
                continue;
            }
            const auto record = device::ButtonRecord::FromBytes(
                core::Bytes(data).subspan(profile.ButtonRecordAt(index), device::ButtonRecord::kSize));
            const auto action = device::KeyAction::FromBytes(
                core::Bytes(data).subspan(profile.KeyActionAt(index), device::KeyAction::kSize));
            if (record && SameAction(record->Action(), *mute) && SameAction(action, *mute)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(PollUntil(aProfileHoldsMute, 10s)) << "no profile holds Mute for A";

    // The software keyboard keeps its memory as a real one does: the next run adopts Mute from it, and the
    // profile files keep it.
    ASSERT_TRUE(desktop_.StopProgram());
    ASSERT_TRUE(desktop_.StartProgram({"Simulate"},
                                      [this](QProcessEnvironment& environment) { BeforeProgramStarts(environment); }));
    ASSERT_FALSE(AttachedMainWindow().empty()) << "the program did not come back";
    const std::string adopted = "the " + std::string(kModel.name) + " keyboard's settings were adopted";
    EXPECT_TRUE(PollUntil([&] { return desktop_.ErrorOutput().find(adopted) != std::string::npos; }, 30s)) << adopted;
    emulator::SoftwareKeyboard kept(kModel.kind);
    const auto keptBytes = core::ReadWholeFile(emulator::KeptStatePath(Folder() / "config", kept));
    ASSERT_TRUE(keptBytes && emulator::DecodeKeptState(*keptBytes, kept));
    EXPECT_TRUE(SameAction(
        device::KeyAction::FromBytes(core::Bytes(kept.Memory()).subspan(address, device::KeyAction::kSize)), *mute))
        << "the software keyboard forgot Mute for A";
    EXPECT_TRUE(aProfileHoldsMute()) << "the profile lost Mute for A after the restart";
}

// The X server's repeat interval, through a connection of the test's own.
std::optional<int> ServerRepeatInterval()
{
    const std::unique_ptr<platform::XkbKeyRepeat> repeat = platform::XkbKeyRepeat::Open();
    const std::optional<platform::KeyRepeatSettings> settings = repeat ? repeat->Get() : std::nullopt;
    return settings ? std::optional<int>(settings->intervalMs) : std::nullopt;
}

TEST_F(ModelPagesEndToEnd, RepeatSpeedSliderSetsTheServersRepeatRate)
{
    const std::optional<ElementArea> slider = PageElement("skin_performance.ini", "Repeat Speed");
    ASSERT_TRUE(slider.has_value());
    const std::unique_ptr<platform::XkbKeyRepeat> server = platform::XkbKeyRepeat::Open();
    ASSERT_NE(server, nullptr);
    const std::optional<platform::KeyRepeatSettings> before = server->Get();
    ASSERT_TRUE(before.has_value());
    const std::string window = AttachedMainWindow();
    ASSERT_FALSE(window.empty()) << "the main window or the keyboards did not come up";

    ClickTab(window, "Page1");
    // The slow end of the slider repeats 2.5 keys a second, its fast end 30.
    ClickIn(window, {slider->left, slider->top, slider->left + 4, slider->bottom});
    EXPECT_TRUE(PollUntil([] { return ServerRepeatInterval() == 400; }, 10s)) << "not the slowest rate";
    ClickIn(window, {slider->right - 4, slider->top, slider->right, slider->bottom});
    EXPECT_TRUE(PollUntil([] { return ServerRepeatInterval() == 33; }, 10s)) << "not the fastest rate";
    // The setting is the whole X server's: the next test finds it as it was.
    EXPECT_TRUE(server->Set(*before, true));
}

} // namespace
