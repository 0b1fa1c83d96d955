/*
 * Builds the complete main window on the skins generated by the build, with two emulated software
 * keyboards plugged in, and checks how it looks. SetUp fills StartOptions with fakes for the event
 * loop, instance, desktop and key repeat, an emulated HID controller, and two model factories. It
 * then constructs TForm1, finishes start-up, plugs the keyboards and runs fifty rounds of events.
 * The tests read the skin's elements and check four things: no caption is cut in any built-in
 * language, enabled captions contrast with the background, no elements overlap, and the update
 * button keeps its caption when the selected model changes.
 */
#include "fake_models.h"
#include "test_application.h"
#include "tests/support/temp_folder.h"

#include "app/main/program_parts.h"
#include "app/main_window.h"
#include "core/language.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "platform/key_repeat.h"
#include "platform/qt/qt_event_loop.h"
#include "skin/skin.h"
#include "skin/skin_button.h"

#include <QApplication>

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// FW_BINARY_DIR comes from the build, and the skins exist there only once generated, which SetUp
// checks before doing anything else.
fs::path GeneratedSkins()
{
    return fs::path(FW_BINARY_DIR) / "skins";
}

// Each 0..255 channel is linearised: values up to 0.03928 are scaled linearly and the rest follow
// the 2.4 power curve. The channels are then weighted, with green counting most, so white gives
// 1.0 and black gives 0.
double Luminance(core::Colour colour)
{
    const auto channel = [](std::uint8_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(core::RedOf(colour)) + 0.7152 * channel(core::GreenOf(colour)) +
           0.0722 * channel(core::BlueOf(colour));
}

// Ratio of the lighter luminance to the darker one, each plus 0.05. It runs from 1 for equal
// colours to 21 for black on white, since (1 + 0.05) / (0 + 0.05) = 21.
double Contrast(core::Colour a, core::Colour b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The main window on the generated skins with both software keyboards attached, as "Simulate" shows it.
class MainWindowLookTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { testing_app::EnsureApplication(); }

    void SetUp() override
    {
        if (!fs::exists(GeneratedSkins() / "skin_main.ini")) {
            GTEST_SKIP() << "the skins are not generated in " << GeneratedSkins();
        }
        app::StartOptions options;
        options.programFolder = folder_;
        // Appending an empty component makes each folder path end with a separator.
        options.skinsFolder = GeneratedSkins() / "";
        options.configFolder = folder_ / "config" / "";
        options.eventLoop = std::make_unique<platform::QtEventLoop>();
        options.instance = std::make_unique<fakes::AloneInstance>();
        // The window calls this factory when it builds its controller. The window owns the
        // controller, and the raw pointer is kept only so SetUp can plug keyboards.
        options.hidController = [this](platform::EventLoop& loop, const std::filesystem::path&) {
            auto controller = std::make_unique<emulator::EmulatedHidController>(loop);
            hid_ = controller.get();
            return controller;
        };
        options.modelFactories = {device::FactoryFor(device::ModelKind::Vq31),
                                  device::FactoryFor(device::ModelKind::Vq47)};
        options.systemLanguage = core::LanguageId::English;
        options.keyRepeat = std::make_unique<platform::StoredKeyRepeat>();
        options.desktop = std::make_unique<fakes::RecordingDesktop>(desktop_);
        options.builtInFirmware = app::MakeBuiltInFirmwareSource(true, folder_);
        window_ = std::make_unique<app::TForm1>(std::move(options));
        window_->FinishStartup();
        // The keyboards are plugged after start-up has finished; the fifty event rounds that
        // follow let the window take them in, and the first test asserts that both models are
        // ready.
        for (device::ModelKind kind : {device::ModelKind::Vq47, device::ModelKind::Vq31}) {
            hid_->Plug(std::make_shared<emulator::SoftwareKeyboard>(kind));
        }
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents();
        }
    }

    // The window goes before the fixture's members, so it is gone before the temporary folder is
    // removed.
    void TearDown() override { window_.reset(); }

    // Collects raw pointers only; the skin keeps ownership of the elements.
    std::vector<skin::TSkinButton*> Elements() const
    {
        std::vector<skin::TSkinButton*> elements;
        for (const std::unique_ptr<skin::TSkinButton>& element : window_->MainSkin()->Elements()) {
            elements.push_back(element.get());
        }
        return elements;
    }

    fwtest::TempFolder temp_{"fw_look"};
    fs::path folder_ = temp_.Path();
    std::unique_ptr<app::TForm1> window_;
    emulator::EmulatedHidController* hid_ = nullptr;
    fakes::RecordingDesktop::Answers desktop_;
};

// The row of the English table that reads the text, -1 for none.
int EnglishRow(const std::string& text)
{
    // An empty text never matches, so elements without text are skipped, and a missing English
    // table also gives -1.
    const core::LanguageTable* english = core::BuiltInTable(core::LanguageId::English);
    for (int row = 0; english != nullptr && row < english->RowCount(); ++row) {
        if (!text.empty() && english->Row(row) == text) {
            return row;
        }
    }
    return -1;
}

TEST_F(MainWindowLookTest, NoCaptionIsCutInAnyLanguage)
{
    ASSERT_TRUE(window_->MainSkin());
    ASSERT_EQ(window_->Models().ReadyCount(), 2);
    skin::TSkin& skin = *window_->MainSkin();
    for (const skin::TSkinButton* element : Elements()) {
        const std::string shown = element->Caption();
        EXPECT_FALSE(element->Truncated()) << element->Name() << " reads \"" << shown << "\" cut";
        const int row = EnglishRow(shown);
        if (row < 0) {
            continue;
        }
        // Each built-in language's text for the same row is set in turn and checked for
        // truncation. The original caption is then restored, so later elements see the window
        // unchanged.
        for (int id = 0; id < core::kLanguageCount; ++id) {
            const core::LanguageTable* table = core::BuiltInTable(static_cast<core::LanguageId>(id));
            if (table == nullptr) {
                continue;
            }
            skin.SetCaption(element->Name(), table->Row(row));
            EXPECT_FALSE(skin.FindButton(element->Name())->Truncated())
                << element->Name() << " cuts \"" << table->Row(row) << "\" (language " << id << ")";
        }
        skin.SetCaption(element->Name(), shown);
    }
}

TEST_F(MainWindowLookTest, LiveButtonsReadClearlyAndNoneOverlap)
{
    ASSERT_TRUE(window_->MainSkin());
    const skin::SharedRowPicture* normal = window_->MainSkin()->Canvas().Picture(skin::StatePicture::Normal);
    const skin::SharedRowPicture* over = window_->MainSkin()->Canvas().Picture(skin::StatePicture::Over);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(over, nullptr);
    const std::vector<skin::TSkinButton*> elements = Elements();
    for (const skin::TSkinButton* element : elements) {
        const skin::Rect& r = element->Rectangle();
        // Only visible, enabled elements with a caption and a positive width are checked.
        if (!element->Visible() || !element->Enabled() || element->Caption().empty() || r.Width() <= 0) {
            continue;
        }
        // The background is sampled three pixels inside the left edge at the vertical middle, in
        // both the normal and the hovered picture.
        const int x = r.left + 3;
        const int y = (r.top + r.bottom) / 2;
        // 4.5 is the lowest ratio accepted between text colour and background.
        EXPECT_GE(Contrast(element->Font(skin::Look::Normal).colour, normal->PixelAt(x, y)), 4.5) << element->Name();
        EXPECT_GE(Contrast(element->Font(skin::Look::Over).colour, over->PixelAt(x, y)), 4.5) << element->Name();
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        for (std::size_t j = i + 1; j < elements.size(); ++j) {
            const skin::Rect& a = elements[i]->Rectangle();
            const skin::Rect& b = elements[j]->Rectangle();
            // Page Pos is left out of the overlap check on either side of a pair.
            if (elements[i]->Name() == "Page Pos" || elements[j]->Name() == "Page Pos") {
                continue;
            }
            // Edges that only touch, such as a.right equal to b.left, do not count as an overlap.
            const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(overlap) << elements[i]->Name() << " overlaps " << elements[j]->Name();
        }
    }
}

TEST_F(MainWindowLookTest, TheUpdateButtonKeepsItsCaptionAcrossDeviceSwitches)
{
    ASSERT_TRUE(window_->MainSkin());
    const skin::TSkinButton* update = window_->MainSkin()->FindButton("Update Button");
    ASSERT_NE(update, nullptr);
    const std::string caption = window_->GetText(209);
    EXPECT_EQ(update->Caption(), caption);
    // The selection moves to the next model twice, and the caption is checked after each switch.
    ASSERT_TRUE(window_->SelectNextModel());
    EXPECT_EQ(update->Caption(), caption);
    ASSERT_TRUE(window_->SelectNextModel());
    EXPECT_EQ(update->Caption(), caption);
}

} // namespace
