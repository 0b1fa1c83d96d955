/*
 * Parameterized tests of the three skinned pages each keyboard model builds: the key picture, the
 * drop-down menus, the repeat sliders, the firmware check and the lighting preview. The fixture
 * wires fake services to an emulated HID controller, makes the model and its TModelPages, builds
 * the pages from the skins in the build folder, and plugs a software keyboard. It then drains the
 * loop so every test starts with an open keyboard. The fake page host records popups, their items,
 * the choice callback and the keys sent for assignment, which is how clicks are observed.
 * ModelCase gives each model's expected key count and whether it has side lights.
 */
#include "tests/app/test_application.h"
#include "tests/support/fake_device_services.h"
#include "tests/support/fake_page_host.h"
#include "tests/support/temp_folder.h"

#include "core/language.h"
#include "device/key_tables.h"
#include "device/model/keyboard_model.h"
#include "device/model/lighting.h"
#include "device/pages/model_pages.h"
#include "device/protocol.h"
#include "device/vq31/class_device_vq31.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace pages {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct ModelCase
{
    device::ModelKind kind;
    std::size_t keys;
    bool sideLights;
};

class ModelPagesTest : public testing::TestWithParam<ModelCase>
{
protected:
    static void SetUpTestSuite() { testing_app::EnsureApplication(); }

    // The controller is built from the services' loop in the initializer list; services is
    // declared first, so it already exists.
    ModelPagesTest() : controller(services.Loop())
    {
        services.configFolder = folder.Path();
        services.SetHid(&controller);
        if (GetParam().kind == device::ModelKind::Vq47) {
            model = std::make_unique<device::TClassDeviceVQ47_1>(services);
        } else {
            model = std::make_unique<device::TClassDeviceVQ31_1>(services);
        }
        keyboard = std::make_shared<emulator::SoftwareKeyboard>(GetParam().kind);
        // The page set is attached to the model before BuildPages, so building fills these pages.
        pages = std::make_unique<TModelPages>(*model, host);
        services.SetModels({model.get()});
        events = std::make_unique<fake::ModelTableEvents>(std::vector<device::TClassDevice*>{model.get()});
        controller.SetEvents(events.get());
        // A failed build is recorded, but the constructor goes on, so later tests report their own
        // failures.
        EXPECT_TRUE(model->BuildPages(FW_BINARY_DIR "/skins", 0, 0));
        model->ApplyLanguage();
        controller.Plug(keyboard);
        services.Drain();
    }

    void RunFor(milliseconds time) { services.RunFor(time); }

    // A click in the middle of an element: the pointer moves there, presses and releases.
    static void Click(skin::TSkin& skin, std::string_view name)
    {
        const skin::TSkinButton* element = skin.FindButton(name);
        ASSERT_NE(element, nullptr) << name;
        const skin::Rect& r = element->Main().rect;
        // Integer midpoint of the element; for left 10 and right 50, x is 30.
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        skin.MouseEvent(x, y, false, true);
        skin.MouseEvent(x, y, true, true);
        skin.MouseEvent(x, y, false, true);
    }
    void ClickKey(int keyId) { Click(pages->Picture()->Skin(), device::KeyIdName(keyId)); }

    skin::TSkin& Page(pages::Page page) { return *pages->PageSkin(page); }
    const device::ModelProfile& Current() const { return model->Profiles().Current(); }
    std::uint8_t LiveByte(std::size_t offset) const { return keyboard->LiveImage()[offset]; }

    // Members are destroyed in reverse order, so events, pages and the model go before the
    // controller and services they use.
    fake::FakeDeviceServices services;
    fwtest::TempFolder folder;
    emulator::EmulatedHidController controller;
    std::shared_ptr<emulator::SoftwareKeyboard> keyboard;
    std::unique_ptr<device::TKeyboardModel> model;
    fake::FakePageHost host;
    std::unique_ptr<TModelPages> pages;
    std::unique_ptr<fake::ModelTableEvents> events;
};

const int kKeyA = device::KeyIdOf("KEY_A");
const int kFnKey = device::KeyIdOf("KEY_FN");

TEST_P(ModelPagesTest, BuildsThreePagesAndAPictureOfEveryKey)
{
    ASSERT_TRUE(model->IsOpen());
    // Every page index of the model must have a skin.
    for (int page = 0; page < kPageCountOfModel; ++page) {
        EXPECT_NE(model->PageSkinAt(page), nullptr) << page;
    }
    ASSERT_NE(pages->Picture(), nullptr);
    EXPECT_EQ(pages->Picture()->Keys().size(), GetParam().keys);
    // The effect menu has 18 entries, the user map menu one per colour map of the protocol, and
    // the side effect menu 5 entries only on models with side lights.
    EXPECT_EQ(pages->EffectMenu().size(), 18u);
    EXPECT_EQ(pages->UserMapMenu().size(), model->Description().Protocol().colourMapCount);
    EXPECT_EQ(pages->SideEffectMenu().size(), GetParam().sideLights ? 5u : 0u);
    EXPECT_EQ(pages->Picture()->Skin().FindButton("SIDE_LED1") != nullptr, GetParam().sideLights);
}

TEST_P(ModelPagesTest, KeysOfThePictureDoNotReactOnThePerformancePage)
{
    // Going to the assignment page and back makes the keys go from clickable to not clickable,
    // rather than starting from the initial state.
    model->SelectPage(2);
    model->SelectPage(0);
    EXPECT_FALSE(pages->Picture()->KeysClickable());
    ClickKey(kKeyA);
    EXPECT_TRUE(host.assignedKeys.empty());
    // A click there neither sends the key for assignment nor selects it for lighting.
    EXPECT_TRUE(model->Lighting().KeySelection().none());
}

// A keyboard with firmware the program does not support greys the whole assignment page: keys, game-mode buttons and
// option boxes alike; a supported one brings them back.
TEST_P(ModelPagesTest, UnsupportedFirmwareGreysTheGameModeControlsWithTheKeys)
{
    // Collects, in a fixed order, the enabled state of each game-mode button, each option box and
    // KEY_A of the picture.
    const auto controlsEnabled = [this] {
        skin::TSkin& page = Page(Page::Assignment);
        std::vector<bool> enabled;
        for (std::string_view name : kGameModeGroup) {
            enabled.push_back(page.FindButton(name)->Enabled());
        }
        for (const device::GameOptionBox& box : device::kGameOptionBoxes) {
            enabled.push_back(page.FindButton(box.element)->Enabled());
        }
        enabled.push_back(pages->Picture()->Skin().FindButton("KEY_A")->Enabled());
        return enabled;
    };
    const std::size_t count = kGameModeGroup.size() + device::kGameOptionBoxes.size() + 1;
    // One above the highest supported version, so the first pass sees unsupported firmware.
    const std::uint16_t tooNew = static_cast<std::uint16_t>(model->MaxFirmwareVersion() + 1);
    // The supported minimum comes second, so the second pass shows the controls coming back after
    // they were greyed.
    for (const std::uint16_t version : {tooNew, model->MinFirmwareVersion()}) {
        SCOPED_TRACE(version);
        // The keyboard is replugged with the new version number, and the loop is drained on both
        // steps so the model sees the disconnect and the new connection.
        ASSERT_TRUE(controller.Unplug(*keyboard));
        services.Drain();
        keyboard->SetVersionNumber(version);
        controller.Plug(keyboard);
        services.Drain();
        // The assignment page is selected again after reconnecting so its controls are refreshed
        // for the new firmware.
        model->SelectPage(static_cast<int>(Page::Assignment));
        const bool supported = version <= model->MaxFirmwareVersion();
        ASSERT_EQ(model->FirmwareSupported(), supported);
        EXPECT_EQ(controlsEnabled(), std::vector<bool>(count, supported));
    }
}

TEST_P(ModelPagesTest, AKeyWithoutKeyIndexIsDisabledOnTheAssignmentPage)
{
    // Precondition: KEY_FN has no index in this model's matrix.
    ASSERT_LT(device::KeyIndexOf(model->Link().Matrix(), kFnKey), 0);
    model->SelectPage(2);
    skin::TSkin& picture = pages->Picture()->Skin();
    EXPECT_FALSE(picture.FindButton(device::KeyIdName(kFnKey))->Enabled());
    EXPECT_TRUE(picture.FindButton(device::KeyIdName(kKeyA))->Enabled());
    ClickKey(kFnKey);
    EXPECT_TRUE(host.assignedKeys.empty());
    ClickKey(kKeyA);
    EXPECT_EQ(host.assignedKeys, std::vector<int>{kKeyA});
}

TEST_P(ModelPagesTest, KeysOfTheAssignmentPageStayClickableThroughARefreshOfEveryPage)
{
    model->SelectPage(2);
    ClickKey(kKeyA);
    // With -1 every page is refreshed; the assignment page must keep its keys clickable.
    model->RefreshPages(-1);
    EXPECT_TRUE(pages->Picture()->KeysClickable());
    ClickKey(kKeyA);
    EXPECT_EQ(host.assignedKeys, (std::vector<int>{kKeyA, kKeyA}));
}

TEST_P(ModelPagesTest, PictureClicksPaintOnlyInUserMode)
{
    model->SelectPage(1);
    // The colour map in use is read from the profile state, so the check looks at the map a click
    // would paint.
    const int map = Current().State(device::state_byte::kUserMap);
    const auto before = model->Lighting().KeyColour(map, kKeyA);
    ASSERT_TRUE(before.has_value());
    // Outside user mode a click leaves the key colour unchanged.
    ClickKey(kKeyA);
    EXPECT_EQ(model->Lighting().KeyColour(map, kKeyA), before);

    // Clicking the user mode button sets the profile's user mode state to 1, and only after that
    // does a picture click change the colour.
    Click(Page(Page::Backlight), "LightEffect UserMode");
    ASSERT_EQ(Current().State(device::state_byte::kUserMode), 1);
    EXPECT_TRUE(pages->Picture()->KeysClickable());
    ClickKey(kKeyA);
    EXPECT_NE(model->Lighting().KeyColour(map, kKeyA), before);
}

TEST_P(ModelPagesTest, ALanguageChangeRecaptionsTheDropDowns)
{
    model->SelectPage(1);
    const int effect = Current().State(device::state_byte::kEffect);
    // The fake services caption row N as "text N", so the expected caption is built from the
    // effect's name row.
    const std::string row = std::to_string(device::kKeyEffects[static_cast<std::size_t>(effect)].nameRow);
    EXPECT_EQ(Page(Page::Backlight).FindButton(kEffectDropDown)->Caption(), "text " + row);
    // Swapping the text source and calling ApplyLanguage must recaption both the drop-down button
    // and the effect menu entries.
    services.textSource = [](int r) { return "teksti " + std::to_string(r); };
    model->ApplyLanguage();
    EXPECT_EQ(Page(Page::Backlight).FindButton(kEffectDropDown)->Caption(), "teksti " + row);
    EXPECT_EQ(pages->EffectMenu().front().caption.rfind("teksti ", 0), 0u);
}

TEST_P(ModelPagesTest, AnEffectChosenInTheDropDownReachesTheKeyboardLive)
{
    model->SelectPage(1);
    Click(Page(Page::Backlight), kEffectDropDown);
    ASSERT_EQ(host.popups, std::vector<std::string>{std::string(kEffectDropDown)});
    ASSERT_EQ(host.lastItems.size(), 18u);
    // The fourth item's value is passed to the host's stored callback, as if the user had picked
    // it.
    const int chosen = host.lastItems[3].value;
    host.lastChoice(chosen);
    EXPECT_EQ(Current().State(device::state_byte::kEffect), chosen);
    EXPECT_EQ(LiveByte(device::protocol::kStateEffect), chosen);
    EXPECT_EQ(Page(Page::Backlight).FindButton(kEffectDropDown)->Caption(), host.lastItems[3].caption);
}

// Both repeat sliders run from "slow" to "fast" as their captions say: a click at the end under "fast" gives the
// shortest delay and the highest rate, at the end under "slow" the longest delay and the lowest rate; each click sets
// the profile and, not yet for good, the desktop.
TEST_P(ModelPagesTest, TheRepeatSlidersRunFromSlowToFastAsTheirCaptionsSay)
{
    model->SelectPage(0);
    skin::TSkin& page = Page(Page::Performance);
    const struct
    {
        const char* slider;
        const char* slowCaption;
        const char* fastCaption;
        bool atFast;
        int delay;
        int rate;
        const char* caption;
        const char* text;
    } cases[] = {
        {"Repeat Speed", "Repeat Speed Slow Caption", "Repeat Speed Fast Caption", false, 1, 0, "Repeat Speed Caption",
         "text 100...2.50 T/S."},
        {"Repeat Speed", "Repeat Speed Slow Caption", "Repeat Speed Fast Caption", true, 1, 31, "Repeat Speed Caption",
         "text 100...30.00 T/S."},
        {"Repeat Delay", "Slow Caption", "Fast Caption", true, 0, 31, "Repeat Delay Caption", "text 95...0.25 Sec."},
        {"Repeat Delay", "Slow Caption", "Fast Caption", false, 3, 31, "Repeat Delay Caption", "text 95...1.00 Sec."},
    };
    // The cases run in order and each keeps the other setting from the case before: the delay
    // stays 1 through both speed clicks, and the rate stays 31 from the second speed click through
    // both delay clicks.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + (c.atFast ? " at fast" : " at slow"));
        const skin::TSkinButton* slider = page.FindButton(c.slider);
        const skin::TSkinButton* slow = page.FindButton(c.slowCaption);
        const skin::TSkinButton* fast = page.FindButton(c.fastCaption);
        ASSERT_TRUE(slider != nullptr && slow != nullptr && fast != nullptr);
        const skin::Rect track = slider->Track().rect;
        // The fast end is the track end nearer the fast caption, one pixel inside the track; the
        // slow end is the other one.
        const int fastSide = fast->Rectangle().left > slow->Rectangle().left ? track.right - 1 : track.left + 1;
        const int slowSide = fastSide == track.left + 1 ? track.right - 1 : track.left + 1;
        const int x = c.atFast ? fastSide : slowSide;
        page.MouseEvent(x, (track.top + track.bottom) / 2, false, true);
        page.MouseEvent(x, (track.top + track.bottom) / 2, true, true);
        page.MouseEvent(x, (track.top + track.bottom) / 2, false, true);
        EXPECT_EQ(Current().RepeatDelay(), c.delay);
        EXPECT_EQ(Current().RepeatRate(), c.rate);
        EXPECT_EQ(page.FindButton(c.caption)->Caption(), c.text);
        ASSERT_FALSE(services.keyRepeat.Calls().empty());
        EXPECT_EQ(services.keyRepeat.Calls().back().settings, device::KeyRepeatOf(c.delay, c.rate));
        // Each click applies the settings to the desktop only for now; the last call is not
        // permanent.
        EXPECT_FALSE(services.keyRepeat.Calls().back().permanent);
    }
}

TEST_P(ModelPagesTest, TheBacklightPageShowsTheLedPreview)
{
    model->SelectPage(1);
    // Running the loop for a while lets the preview produce a LED picture before it is compared
    // with the skin.
    RunFor(milliseconds(120));
    const device::LedPicture& leds = model->Preview().CurrentLedPicture();
    ASSERT_FALSE(leds.empty());
    for (const device::LedPaint& paint : leds) {
        const skin::TSkinButton* element = pages->Picture()->Skin().FindButton(paint.element);
        ASSERT_NE(element, nullptr) << paint.element;
        EXPECT_EQ(element->Colour(), paint.colour) << paint.element;
        EXPECT_EQ(element->Alpha(), paint.opacity) << paint.element;
    }
}

TEST_P(ModelPagesTest, NoCaptionIsCutInAnyLanguage)
{
    // Languages whose table is not built in are skipped; for the rest the pages take that
    // language's font and texts before every page is checked.
    for (int id = 0; id < core::kLanguageCount; ++id) {
        const core::LanguageTable* table = core::BuiltInTable(static_cast<core::LanguageId>(id));
        if (table == nullptr) {
            continue;
        }
        services.textSource = [table](int row) { return table->Row(row); };
        model->SetPagesFont(table->Row(core::kRowFont), 0);
        model->ApplyLanguage();
        for (int page = 0; page < kPageCountOfModel; ++page) {
            model->SelectPage(page);
            for (const auto& element : Page(static_cast<pages::Page>(page)).Elements()) {
                EXPECT_FALSE(element->Truncated())
                    << table->Row(1) << ": " << element->Name() << ": " << element->Caption();
            }
        }
    }
}

// Every key of the picture takes the longest texts a key shows in each language without cutting them.
TEST_P(ModelPagesTest, KeyCaptionsFitTheirKeysInEveryLanguage)
{
    KeyboardPicture& picture = *pages->Picture();
    for (int id = 0; id < core::kLanguageCount; ++id) {
        const core::LanguageTable* table = core::BuiltInTable(static_cast<core::LanguageId>(id));
        if (table == nullptr) {
            continue;
        }
        model->SetPagesFont(table->Row(core::kRowFont), 0);
        // "Play / pause", "Launch Program", "Assign a string", "Corner to corner explosion", "Volume +".
        for (const int row : {25, 76, 101, 273, 28}) {
            for (const int keyId : picture.Keys()) {
                // Each key in turn shows the same long text, and its caption must be neither cut
                // nor empty.
                picture.ShowKeyAssignment(keyId, true, table->Row(row), true);
                const skin::TSkinButton* element = picture.Skin().FindButton(device::KeyIdName(keyId));
                ASSERT_NE(element, nullptr);
                EXPECT_FALSE(element->Truncated())
                    << table->Row(1) << ": " << element->Name() << ": " << table->Row(row);
                EXPECT_FALSE(element->Caption().empty()) << element->Name();
            }
        }
    }
}

// Names each instance after its model, so failures show which model they came from.
INSTANTIATE_TEST_SUITE_P(BothModels, ModelPagesTest,
                         testing::Values(ModelCase{device::ModelKind::Vq47, 104, true},
                                         ModelCase{device::ModelKind::Vq31, 88, false}),
                         [](const testing::TestParamInfo<ModelCase>& tested) {
                             return tested.param.kind == device::ModelKind::Vq47 ? std::string("Vq47")
                                                                                 : std::string("Vq31");
                         });

} // namespace
} // namespace pages
