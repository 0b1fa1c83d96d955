/*
 * Drives skin::ShowMessageBox against a skin written into a scratch folder. The fixture builds a
 * TFormHint with a text lookup that returns "text N" for row N, a main window at 100,100 sized 800
 * by 600, and a callback whose values it records in counts. It registers that form with
 * SetMessageBoxForm and clears it again in the destructor. ShowMessageBox waits for an answer, so
 * each test queues its steps with WhenShown. A zero-delay timer then runs them inside that wait,
 * acting on form.Skin() with synthetic mouse or key events, and the returned kModalOk or
 * kModalCancel is checked.
 */
#include "skin_fixtures.h"

#include "skin/centre_edit.h"
#include "skin/message_box.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace skin_fixtures;

class MessageBoxTest : public testing::Test
{
protected:
    // counts, folder and withApp are declared before form, so they already exist when form is
    // built and when its callback pushes into counts.
    MessageBoxTest()
        : form({folder.Path(), [](int row) { return "text " + std::to_string(row); },
                [] { return QRect(100, 100, 800, 600); }, [this](int count) { counts.push_back(count); }})
    {
        // The box is 300 by 200. Ok spans x 60 to 140 and Cancel 160 to 240, both at y 160 to 190;
        // Exit spans 270 to 290 by 5 to 25. So (100,175) hits Ok, (200,175) Cancel and (280,15)
        // Exit.
        SkinDraft draft = StandardSkin(300, 200);
        draft.elements = {"Caption Title,10,10,280,30",     "Caption Message,10,50,280,60",
                          "Caption Message1,10,115,280,30", "Ok,60,160,80,30",
                          "Cancel,160,160,80,30",           "Exit,270,5,20,20"};
        WriteSkin(folder.Path(), "skin_message.ini", draft);
        skin::SetMessageBoxForm(&form);
    }
    // Without this, a later ShowMessageBox could reach a form that no longer exists.
    ~MessageBoxTest() override { skin::SetMessageBoxForm(nullptr); }

    // Runs the steps one after the other once the box waits for its answer.
    void WhenShown(std::vector<std::function<void(skin::TSkin&)>> steps)
    {
        // steps is captured by copy because the timer fires after WhenShown returns. seenTitle is
        // read before any step can close the box. A failing ASSERT returns only from the lambda,
        // leaving the box open.
        QTimer::singleShot(0, [this, steps] {
            ASSERT_NE(form.Skin(), nullptr);
            seenTitle = form.Skin()->FindButton("Caption Title")->Caption();
            for (const auto& step : steps) {
                step(*form.Skin());
            }
        });
    }

    // Moves, presses, releases at releaseX when it is given (0 or more) or else at x, then moves
    // to (295,195). That point lies inside the box but outside every element, so the hover ends
    // before the next step.
    static std::function<void(skin::TSkin&)> Click(int x, int y, int releaseX = -1)
    {
        return [=](skin::TSkin& skin) {
            skin.MouseEvent(x, y, false, true);
            skin.MouseEvent(x, y, true, true);
            skin.MouseEvent(releaseX < 0 ? x : releaseX, y, false, true);
            skin.MouseEvent(295, 195, false, true);
        };
    }

    WithApp withApp;
    FakeDesktop desktop;
    fixtures::ScratchFolder folder;
    std::vector<int> counts;
    skin::TFormHint form;
    std::string seenTitle;
};

TEST_F(MessageBoxTest, OkGivesOneAndCancelOrExitTwo)
{
    const struct
    {
        int x;
        int y;
        int result;
    } cases[] = {{100, 175, skin::kModalOk}, {200, 175, skin::kModalCancel}, {280, 15, skin::kModalCancel}};
    for (const auto& c : cases) {
        WhenShown({Click(c.x, c.y)});
        EXPECT_EQ(skin::ShowMessageBox("skin_message.ini", "Message", "Title", ""), c.result) << c.x;
        EXPECT_EQ(form.Skin(), nullptr);
    }
    // Each of the three boxes reports 1 through the callback, then 0.
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(seenTitle, "Title");
}

// Enter and Escape press the box's "Ok" and "Cancel" as clicks do; a disabled "Cancel" leaves Escape without effect.
TEST_F(MessageBoxTest, EnterPressesOkAndEscapeCancel)
{
    // sendEvent delivers the key synchronously to the form, so the next step sees its effect at
    // once.
    const auto key = [this](Qt::Key pressed) {
        return [this, pressed](skin::TSkin&) {
            QKeyEvent press(QEvent::KeyPress, pressed, Qt::NoModifier);
            QCoreApplication::sendEvent(&form, &press);
        };
    };
    const auto disableCancel = [](skin::TSkin& skin) { skin.SetEnabled("Cancel", false); };
    const struct
    {
        const char* name;
        std::vector<std::function<void(skin::TSkin&)>> steps;
        int result;
    } cases[] = {
        {"Enter", {key(Qt::Key_Return)}, skin::kModalOk},
        {"keypad Enter", {key(Qt::Key_Enter)}, skin::kModalOk},
        {"Escape", {key(Qt::Key_Escape)}, skin::kModalCancel},
        // Escape does nothing, so the box is still there for the click on "Ok".
        {"Escape with Cancel disabled", {disableCancel, key(Qt::Key_Escape), Click(100, 175)}, skin::kModalOk},
        {"another key", {key(Qt::Key_A), key(Qt::Key_Space), Click(200, 175)}, skin::kModalCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WhenShown(c.steps);
        EXPECT_EQ(skin::ShowMessageBox("skin_message.ini", "Message", "Title", ""), c.result);
    }
}

TEST_F(MessageBoxTest, CaptionsAreDisabledAndReleasingOutsideOkKeepsTheBoxOpen)
{
    // The click at (100,60) lands on a disabled caption and answers nothing. Click(100,175,250)
    // presses Ok but releases at x 250, beyond both Ok and Cancel, so the box stays open for the
    // checks and the final Cancel click.
    WhenShown({Click(100, 60), Click(100, 175, 250),
               [this](skin::TSkin& skin) {
                   EXPECT_TRUE(form.isVisible());
                   EXPECT_FALSE(skin.IsLive("Caption Message"));
                   EXPECT_EQ(skin.FindButton("Ok")->Caption(), "text 80");
                   EXPECT_EQ(skin.FindButton("Cancel")->Caption(), "text 82");
                   EXPECT_EQ(skin.FindButton("Ok")->Font(skin::Look::Over).colour, 0xC0C0C0u);
                   EXPECT_EQ(skin.FindButton("Caption Message")->Font(skin::Look::Disabled).size, 12);
                   EXPECT_EQ(skin.FindButton("Caption Message1")->Caption(), "second");
               },
               Click(200, 175)});
    EXPECT_EQ(skin::ShowMessageBox("skin_message.ini", "Message", "", "second"), skin::kModalCancel);
    EXPECT_EQ(seenTitle, "text 136") << "an empty title takes the default text";
}

TEST_F(MessageBoxTest, BoxIsCentredOverTheMainWindow)
{
    // The main window's centre is (500,400); a 300 by 200 box placed around it starts at 500-150 =
    // 350 and 400-100 = 300.
    WhenShown({[this](skin::TSkin&) { EXPECT_EQ(form.geometry(), QRect(350, 300, 300, 200)); }, Click(100, 175)});
    EXPECT_EQ(skin::ShowMessageBox("skin_message.ini", "Message", "Title", ""), skin::kModalOk);
}

TEST_F(MessageBoxTest, LongMessageIsTruncatedAndShownWholeAsHint)
{
    // 400 characters cannot fit the 280-pixel message caption, so the caption is truncated and
    // hovering over it at (50,60) shows the full text as a balloon header, which FakeDesktop
    // records.
    const std::string message(400, 'w');
    WhenShown({[&](skin::TSkin& skin) {
                   EXPECT_TRUE(skin.FindButton("Caption Message")->Truncated());
                   skin.MouseEvent(50, 60, false, true);
               },
               Click(100, 175)});
    EXPECT_EQ(skin::ShowMessageBox("skin_message.ini", message, "Title", ""), skin::kModalOk);
    ASSERT_FALSE(desktop.balloons.empty());
    EXPECT_EQ(desktop.balloons.front().header, message);
}

TEST_F(MessageBoxTest, MissingSkinOrFormGivesCancelWithoutShowing)
{
    // Even when no skin loads, the callback still reports 1 and then 0.
    EXPECT_EQ(skin::ShowMessageBox("skin_missing.ini", "Message", "Title", ""), skin::kModalCancel);
    EXPECT_EQ(counts, (std::vector<int>{1, 0}));
    skin::SetMessageBoxForm(nullptr);
    EXPECT_EQ(skin::ShowMessageBox("skin_message.ini", "Message", "Title", ""), skin::kModalCancel);
}

TEST_F(MessageBoxTest, SecondMessageWhileOneIsOpenIsRefused)
{
    int nested = 0;
    // The nested call runs while the first box waits, returns Cancel without a box of its own, and
    // the later click still answers the first box with Ok.
    WhenShown(
        {[&](skin::TSkin&) { nested = skin::ShowMessageBox("skin_message.ini", "again", "", ""); }, Click(100, 175)});
    EXPECT_EQ(skin::ShowMessageBox("skin_message.ini", "Message", "Title", ""), skin::kModalOk);
    EXPECT_EQ(nested, skin::kModalCancel);
}

TEST(CentreEdit, BothEditsCentreTheirText)
{
    WithApp withApp;
    skin::TCenterEdit edit;
    skin::TTntCenterEdit unicode;
    EXPECT_EQ(edit.alignment(), Qt::AlignCenter);
    EXPECT_EQ(unicode.alignment(), Qt::AlignCenter);
}

} // namespace
