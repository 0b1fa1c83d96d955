/*
 * Drives the light-sync editor through its skin. Each test hands steps to Run, which starts them
 * once the modal Execute is under way; the steps fire skin buttons or touch the colour picker,
 * check enabled states and captions, and must end with Ok or Cancel. Every broadcast the editor
 * makes is copied into sent, so a test can check what was previewed, what went to one device kind
 * and what was restored on Cancel. Afterwards the test checks the result and record, which Execute
 * edits in place.
 */
#include "dialog_fixture.h"

#include "core/light_sync.h"
#include "dialogs/light_sync_editor.h"

#include <optional>
#include <vector>

namespace {

using core::LightSyncRecord;
using dialogs::LightSyncEditor;

// One broadcast as received; record is empty when the editor passed a null record, which Cancel
// uses to mean the stored setting.
struct Broadcast
{
    std::optional<LightSyncRecord> record;
    bool final;
    bool preview;
    int kind;
};

// The light-sync editor on the generated skin with a keyboard attached; what it hands the devices is recorded.
class LightSyncEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing_app::EnsureApplication();
        // Without the generated skin file the test is skipped rather than failed.
        if (!std::filesystem::exists(dialogtest::SkinsFolder() / "skin_synchronize.ini")) {
            GTEST_SKIP() << "the skins are not generated";
        }
        LightSyncEditor::Actions actions;
        actions.broadcast = [this](const LightSyncRecord* r, bool final, bool preview, int kind) {
            // The pointed-to record is copied, so later checks do not rely on the pointer.
            sent.push_back({r != nullptr ? std::optional<LightSyncRecord>(*r) : std::nullopt, final, preview, kind});
        };
        // present is read at each call, not once.
        actions.presentDeviceMask = [this] { return present; };
        editor = std::make_unique<LightSyncEditor>(dialogtest::Services(), std::move(actions));
        // The starting record has effect 0 in one colour with bits 0 and 1 of the device mask set;
        // bit 0 is the keyboard's, as the Cancel test shows when it clears it.
        record.SetEffect(0);
        record.SetMultiColour(false);
        record.SetDeviceMask(0b11);
    }
    int Run(const std::function<void(LightSyncEditor&)>& steps)
    {
        dialogtest::WhenShown(*editor, steps);
        // Returns dialogs::kResultOk or dialogs::kResultCancel, as the tests expect.
        return editor->Execute(record, QRect(0, 0, 1200, 800));
    }
    static bool ColourControlsOn(LightSyncEditor& e)
    {
        // True only when all four are enabled: the first picker edit, the panel, the first user
        // swatch and the red slider.
        return e.Picker().Edit(0).isEnabled() && e.Picker().Panel().isEnabled() &&
               e.Skin()->FindButton("UserDef1")->Enabled() && e.Skin()->FindButton("red")->Enabled();
    }
    // Two changes are sent as they are made; then Cancel (escape: the key) sends the stored setting again.
    void ExpectChangesSentAndTakenBack(bool escape);

    std::unique_ptr<LightSyncEditor> editor;
    LightSyncRecord record;
    // Only bit 0 is present, so one device icon shows while bit 1 stays in the mask.
    std::uint32_t present = 1;
    std::vector<Broadcast> sent;
};

TEST_F(LightSyncEditorTest, ColourControlsFollowEffectAndModeSpeedFollowsBoth)
{
    Run([](LightSyncEditor& e) {
        EXPECT_TRUE(ColourControlsOn(e));
        // Effect 0 in one colour has no speed.
        EXPECT_FALSE(e.Skin()->FindButton("Light Speed TrackBar")->Enabled()) << "one colour, all light";
        e.ChooseEffect(2);
        EXPECT_FALSE(ColourControlsOn(e)) << "colorful cycle";
        EXPECT_TRUE(e.Skin()->FindButton("Light Speed TrackBar")->Enabled());
        e.ChooseEffect(1);
        EXPECT_TRUE(ColourControlsOn(e)) << "breathe in one colour";
        EXPECT_EQ(e.Skin()->FindButton("Light Effect Select")->Caption(), "Breathe");
        // Switching to multicolour turns the colour controls off even for the breathe effect.
        e.Skin()->FireButton("Led RGB Mode");
        EXPECT_FALSE(ColourControlsOn(e)) << "colours cycling";
        e.ChooseEffect(0);
        // Back on effect 0 but still multicolour, the speed stays on.
        EXPECT_TRUE(e.Skin()->FindButton("Light Speed TrackBar")->Enabled()) << "cycling colours have a speed";
        e.Skin()->FireButton("Cancel");
    });
}

// The effect drop-down is the program's skinned popup, opened under its element and at least as wide; a choice in it
// sets the effect.
TEST_F(LightSyncEditorTest, TheEffectDropDownOpensTheSkinnedPopupUnderItsElement)
{
    Run([](LightSyncEditor& e) {
        e.Skin()->FireButton("Light Effect Select");
        skin::TSkinMenu& menu = e.EffectMenu();
        EXPECT_TRUE(menu.isVisible());
        const skin::Rect& hit = e.Skin()->FindButton("Light Effect Select")->Main().rect;
        // The popup's expected place is one pixel right of the element's left edge on its bottom
        // line, in global coordinates.
        const QPoint under = e.Skin()->Image()->mapToGlobal(QPoint(hit.left + 1, hit.bottom));
        EXPECT_EQ(menu.pos(), under);
        EXPECT_GE(menu.width(), hit.Width());
        ASSERT_GT(menu.actions().size(), 3);
        // The fourth entry is triggered and the menu hidden; the element's caption must then be
        // that entry's text.
        menu.actions()[3]->trigger();
        menu.hide();
        EXPECT_EQ(e.Skin()->FindButton("Light Effect Select")->Caption(), menu.actions()[3]->text().toStdString());
        e.Skin()->FireButton("Cancel");
    });
}

// Cancel, clicked or pressed with Escape, gives the stored setting back.
TEST_F(LightSyncEditorTest, EveryChangeIsSentAtOnceAndCancelGivesTheOldSettingBack)
{
    // Both paths run in one test; record is unchanged after the first Cancel, so the second pass
    // starts from the same state.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the Cancel button");
        ExpectChangesSentAndTakenBack(escape);
    }
}

void LightSyncEditorTest::ExpectChangesSentAndTakenBack(bool escape)
{
    // Broadcasts from the earlier pass are dropped so the counts below hold for this pass alone.
    sent.clear();
    const LightSyncRecord before = record;
    const int result = Run([escape](LightSyncEditor& e) {
        e.ChooseEffect(3);
        e.Skin()->FireButton("Device Icon Keyboard");
        if (escape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&e, &press);
        } else {
            e.Skin()->FireButton("Cancel");
        }
    });
    EXPECT_EQ(result, dialogs::kResultCancel);
    EXPECT_EQ(record, before);
    // Exactly three: the effect preview for every kind (-1), the keyboard toggle for kind 0
    // turning 0b11 into 0b10, and Cancel's null record.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].record->Effect(), 3);
    EXPECT_TRUE(sent[0].preview);
    EXPECT_FALSE(sent[0].final);
    EXPECT_EQ(sent[0].kind, -1);
    EXPECT_EQ(sent[1].record->DeviceMask(), 0b10u) << "the keyboard's bit cleared";
    EXPECT_EQ(sent[1].kind, 0);
    EXPECT_FALSE(sent[2].record.has_value()) << "cancelled: the stored setting again";
    EXPECT_FALSE(sent[2].preview);
    EXPECT_EQ(sent[2].kind, -1);
}

TEST_F(LightSyncEditorTest, AbsentKindsHaveNoIconButKeepTheirBitsAndSaveTakesTheColours)
{
    const int result = Run([](LightSyncEditor& e) {
        EXPECT_TRUE(e.Skin()->FindButton("Device Icon Keyboard")->Visible());
        EXPECT_FALSE(e.Skin()->FindButton("Device Icon Mouse")->Visible());
        // Two clicks toggle bit 0 off and on, so the mask is back to 0b11; bit 1 has no icon and
        // is kept.
        e.Skin()->FireButton("Device Icon Keyboard");
        e.Skin()->FireButton("Device Icon Keyboard");
        // The second edit drives the middle byte: 128 is 0x80, so after Ok the main colour is the
        // default with bits 8 to 15 replaced by 0x80.
        e.Picker().Edit(1).setText("128");
        e.Skin()->FireButton("Ok");
    });
    EXPECT_EQ(result, dialogs::kResultOk);
    EXPECT_EQ(record.DeviceMask(), 0b11u);
    EXPECT_EQ(record.MainColour(), (LightSyncRecord().MainColour() & 0xFF00FF) | 0x8000);
    // Slot 8 was not touched, so it keeps the default.
    EXPECT_EQ(record.UserColour(8), LightSyncRecord().UserColour(8));
}

TEST_F(LightSyncEditorTest, ThePickersEditsClampAndItsTextsShowTheColour)
{
    Run([](LightSyncEditor& e) {
        dialogs::ColourPicker& picker = e.Picker();
        // Red is the low byte: 0x0000FF shows as FF0000 with red at 255.
        picker.SetColour(0x0000FF, true);
        EXPECT_EQ(e.Skin()->FindButton("rgb_edit")->Caption(), "FF0000");
        EXPECT_EQ(e.Skin()->FindButton("red_caption")->Caption(), "255");
        // 300 is clamped to 255 and fills the high byte: 0x0000FF becomes 0xFF00FF.
        picker.Edit(2).setText("300");
        EXPECT_EQ(picker.Edit(2).text(), "255");
        EXPECT_EQ(picker.Colour(), 0xFF00FFu);
        EXPECT_TRUE(picker.Timer().isActive()) << "the edits are told again after a pause";
        // An empty edit reads as 0 and clears the low byte, leaving 0xFF0000.
        picker.Edit(0).setText("");
        EXPECT_EQ(picker.Edit(0).text(), "0");
        EXPECT_EQ(picker.Colour(), 0xFF0000u);
        e.Skin()->FireButton("Cancel");
    });
    // Cancel's last broadcast carries no record, meaning the stored setting.
    EXPECT_EQ(sent.back().record, std::nullopt);
}

TEST_F(LightSyncEditorTest, UserColoursAreChosenOrStoredWithCtrl)
{
    Run([](LightSyncEditor& e) {
        dialogs::ColourPicker& picker = e.Picker();
        skin::TSkinButton& third = *e.Skin()->FindButton("UserDef3");
        // No swatch is chosen yet, so AppendToUser has no slot to write to.
        picker.SetColour(0x123456, true);
        EXPECT_FALSE(e.Skin()->FindButton("AppendToUser")->Enabled()) << "no swatch chosen: no slot";
        // With Ctrl the swatch stores the current colour into its slot (index 2 here) and the
        // picked colour is kept.
        EXPECT_TRUE(picker.HandleElement(third, true));
        EXPECT_EQ(picker.Colour(), 0x123456u) << "storing keeps the colour";
        EXPECT_EQ(picker.UserColours()[2], 0x123456u);
        EXPECT_EQ(picker.SlotLines().at(2), "ColorC=123456");
        // Without Ctrl the swatch's colour is picked and its slot becomes the one AppendToUser
        // writes to.
        picker.HandleElement(*e.Skin()->FindButton("UserDef1"), false);
        EXPECT_EQ(picker.Colour(), picker.UserColours()[0]);
        EXPECT_TRUE(e.Skin()->FindButton("AppendToUser")->Enabled());
        picker.SetColour(0x00FF00, true);
        // The current green goes into slot 0, the swatch picked last; Ok then copies the user
        // colours into record.
        e.Skin()->FireButton("AppendToUser");
        EXPECT_EQ(picker.UserColours()[0], 0x00FF00u);
        e.Skin()->FireButton("Ok");
    });
    EXPECT_EQ(record.UserColour(0), 0x00FF00u);
    EXPECT_EQ(record.UserColour(2), 0x123456u);
}

// The grid's colours are the skin's: a cell chosen in standard mode gives the colour its picture shows; in
// custom mode the grid is off and the sliders are on, and the other way round.
TEST_F(LightSyncEditorTest, StandardModeTakesTheGridCellsColourFromTheSkin)
{
    Run([this](LightSyncEditor& e) {
        dialogs::ColourPicker& picker = e.Picker();
        skin::TSkin& skin = *e.Skin();
        EXPECT_FALSE(picker.IsStandardMode()) << "the editor opens in custom mode";
        EXPECT_TRUE(skin.IsChecked(dialogs::kCustomMode));
        EXPECT_FALSE(skin.FindButton("[1][2]")->Enabled());
        EXPECT_TRUE(skin.FindButton("red")->Enabled());

        skin.FireButton(dialogs::kStandardMode);
        EXPECT_TRUE(picker.IsStandardMode());
        EXPECT_TRUE(skin.IsChecked(dialogs::kStandardMode));
        EXPECT_FALSE(skin.FindButton("red")->Enabled());
        EXPECT_FALSE(picker.Panel().isEnabled());
        for (const std::string_view cell : {"[0][0]", "[1][2]", "[3][4]"}) {
            skin::TSkinButton& button = *skin.FindButton(cell);
            EXPECT_TRUE(button.Enabled()) << cell;
            const std::size_t before = sent.size();
            skin.FireButton(cell);
            // The grid's colour is the button's back colour with only the low 24 bits kept.
            EXPECT_EQ(picker.Colour(), button.BackColour() & 0xFFFFFF) << cell;
            EXPECT_TRUE(skin.IsChecked(cell)) << cell;
            // Every cell click must broadcast, and the last record carries the picked colour as
            // its main colour.
            ASSERT_GT(sent.size(), before) << cell << ": the host is told";
            EXPECT_EQ(sent.back().record->MainColour(), picker.Colour()) << cell;
        }
        // The index of the last cell fired, "[3][4]".
        EXPECT_EQ(picker.SelectedCell(), 28);
        EXPECT_NE(skin.FindButton("[0][0]")->BackColour(), skin.FindButton("[1][2]")->BackColour())
            << "the cells show different colours";

        // Back in custom mode the grid goes off and the sliders come on again.
        skin.FireButton(dialogs::kCustomMode);
        EXPECT_FALSE(skin.FindButton("[1][2]")->Enabled());
        EXPECT_TRUE(skin.FindButton("red")->Enabled());
        e.Skin()->FireButton("Cancel");
    });
}

} // namespace
