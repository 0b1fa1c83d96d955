/*
 * Exercises TSkin through its mouse entry points and setters, watched by the fake desktop and by
 * reading back the one-colour state pictures from the drawn surface. MouseEvent takes a point,
 * whether the button is down and whether the window is active. Pressing and releasing on an
 * element notifies the handler, which Recorder logs by name. DispatchTest covers presses, hover,
 * groups, hidden and disabled elements, re-entrant handlers, balloons, the leave timer and window
 * dragging. BandTest covers picking elements with a dragged band, and CaptionTest covers caption
 * hit areas, truncation and fonts.
 */
#include "skin_fixtures.h"

#include "skin/skin.h"

#include <QFontMetrics>

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace skin_fixtures;
using skin::TSkin;

class DispatchTest : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinDraft draft = StandardSkin();
        // Rectangles: Btn 10 to 50, Other 60 to 100 and Once 110 to 150 on rows 10 to 30. R1 10 to
        // 30, R2 40 to 60, R3 70 to 90 and Cover 100 to 140 lie on rows 50 to 70, with H 120 to
        // 130 by 55 to 65 inside Cover. Points such as (180, 140) hit nothing.
        draft.elements = {"Btn,10,10,40,20", "Other,60,10,40,20", "Once,ONCE,110,10,40,20", "R1,10,50,20,20",
                          "R2,40,50,20,20",  "R3,70,50,20,20",    "Cover,100,50,40,20",     "H,120,55,10,10"};
        skin = Load(draft, Recorder());
        ASSERT_TRUE(skin);
    }

    // The final true marks the window as active; events with false take no press.
    void Move(int x, int y) { skin->MouseEvent(x, y, false, true); }
    void Press(int x, int y) { skin->MouseEvent(x, y, true, true); }
    void Click(int x, int y)
    {
        Move(x, y);
        Press(x, y);
        skin->MouseEvent(x, y, false, true);
    }

    std::unique_ptr<TSkin> skin;
};

TEST_F(DispatchTest, PressOutAndReleaseDoesNotNotify)
{
    Move(20, 20);
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kOver);
    Press(20, 20);
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kDown);
    EXPECT_TRUE(skin->IsMouseOnButton("Btn"));
    skin->MouseEvent(180, 120, true, true);
    // Leaving while the button is held drops the element back to its normal look.
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kNormal);
    skin->MouseEvent(180, 120, false, true);
    // A release outside the element sends no notice.
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(skin->IsMouseOnButton("Btn"));
}

TEST_F(DispatchTest, OutAndBackInWhileHeldNotifiesOnce)
{
    Move(20, 20);
    Press(20, 20);
    skin->MouseEvent(180, 120, true, true);
    skin->MouseEvent(25, 22, true, true);
    // Coming back in while still held shows the pressed look again.
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kDown);
    skin->MouseEvent(25, 22, false, true);
    EXPECT_EQ(notices, std::vector<std::string>{"Btn"});
    // After the release the pointer is still on Btn, so it shows the hover look.
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kOver);
}

TEST_F(DispatchTest, BackgroundWindowAndDisabledElementsTakeNoPress)
{
    skin->SetEnabled("Other", false);
    EXPECT_EQ(SurfaceAt(*skin, 70, 20), kDisable);
    Click(70, 20);
    Click(180, 140);
    // An inactive window takes no press even on a live element.
    skin->MouseEvent(20, 20, true, false);
    skin->MouseEvent(20, 20, false, false);
    EXPECT_TRUE(notices.empty());
}

TEST_F(DispatchTest, DisabledElementWithTruncatedCaptionShowsItsHintButCannotBePressed)
{
    const std::string text = "A caption far too long for forty pixels";
    // The first flag disables Btn, and its caption cannot fit in 40 pixels, so it is truncated.
    skin->SetCaptionStyle("Btn", text, -1, skin::FontRecord{8, 0, 0xFFFFFF}, true, false, false);
    ASSERT_TRUE(skin->FindButton("Btn")->Truncated());
    Move(20, 20);
    // Truncation makes the full caption the balloon's header, even on a disabled element.
    ASSERT_EQ(desktop.balloons.size(), 1u);
    EXPECT_EQ(desktop.balloons[0].header, text);
    Press(20, 20);
    skin->MouseEvent(20, 20, false, true);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(SurfaceAt(*skin, 10, 11), kDisable);
}

TEST_F(DispatchTest, RadioGroupChecksOneAndNotifiesOnlyOnChange)
{
    skin->MakeGroupMember({"R1", "R2", "R3"}, 1);
    Click(15, 55);
    EXPECT_TRUE(skin->IsChecked("R1"));
    Click(15, 55);
    // Clicking a checked radio member again keeps it checked and sends no second notice.
    EXPECT_TRUE(skin->IsChecked("R1"));
    EXPECT_EQ(notices, std::vector<std::string>{"R1"});
    Click(45, 55);
    EXPECT_FALSE(skin->IsChecked("R1"));
    EXPECT_TRUE(skin->IsChecked("R2"));
    EXPECT_EQ(SurfaceAt(*skin, 15, 55), kNormal);
    // Checked shows the Down picture and unchecked the Normal one, even with the pointer still
    // over R2.
    EXPECT_EQ(SurfaceAt(*skin, 45, 55), kDown);
    EXPECT_EQ(notices, (std::vector<std::string>{"R1", "R2"}));
    skin->SetChecked("R2", false);
    for (const char* name : {"R1", "R2", "R3"}) {
        EXPECT_FALSE(skin->IsChecked(name)) << name;
    }
}

TEST_F(DispatchTest, CheckBoxTogglesOnEveryClick)
{
    // Group -1 makes R1 a check box that flips on each click.
    skin->MakeGroupMember("R1", -1, false);
    Click(15, 55);
    EXPECT_TRUE(skin->IsChecked("R1"));
    // Moving away matters: a press right after a click on the same spot, with no move between, is
    // taken as a release.
    Move(180, 140);
    Click(15, 55);
    EXPECT_FALSE(skin->IsChecked("R1"));
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(DispatchTest, NoHoverLookKeepsNormalPictureOfAGroupMember)
{
    // The final true turns off R3's hover look; ungrouped R2 still shows Over.
    skin->MakeGroupMember("R3", 2, true);
    Move(75, 55);
    EXPECT_EQ(SurfaceAt(*skin, 75, 55), kNormal);
    Move(45, 55);
    EXPECT_EQ(SurfaceAt(*skin, 45, 55), kOver);
}

TEST_F(DispatchTest, HiddenElementIsDrawnOnceWithItsHiddenLookThenLeftAlone)
{
    skin->SetVisible("H", false);
    EXPECT_EQ(SurfaceAt(*skin, 125, 60), kHide);
    Move(105, 55);
    // Hovering Cover redraws its whole rectangle, which contains H, and H is not drawn again on
    // top.
    EXPECT_EQ(SurfaceAt(*skin, 125, 60), kOver) << "the covering element drew over it";
    skin->SetEnabled("H", false);
    // Disabling a hidden element does not redraw it.
    EXPECT_EQ(SurfaceAt(*skin, 125, 60), kOver);
    Move(125, 60);
    // A hidden element takes no hover.
    EXPECT_EQ(skin->FindButton("H")->Main().hovered, false);
    skin->SetDrawWhenHidden("H", true);
    skin->SetEnabled("H", true);
    // With SetDrawWhenHidden, the next change draws the hidden look again.
    EXPECT_EQ(SurfaceAt(*skin, 125, 60), kHide);
    skin->SetVisible("H", true);
    EXPECT_EQ(SurfaceAt(*skin, 125, 60), kNormal);
}

TEST_F(DispatchTest, OnceElementPressedAgainWhileItsHandlerRunsNotifiesOnce)
{
    int calls = 0;
    // A skin holding only Once, written over the same scratch file, with a handler that checks the
    // skin's state during the call.
    std::unique_ptr<TSkin> once = Load(
        [] {
            SkinDraft draft = StandardSkin();
            draft.elements = {"Once,ONCE,110,10,40,20"};
            return draft;
        }(),
        [&](TSkin& s, skin::TSkinButton*) {
            ++calls;
            // While its handler runs, a ONCE element is not live, shows its disabled picture and
            // counts as one running handler.
            EXPECT_FALSE(s.IsLive("Once"));
            EXPECT_EQ(s.Canvas().Surface().PixelAt(120, 20), kDisable);
            EXPECT_EQ(skin::RunningHandlers(), 1);
            // The user clicks again while a dialog of the handler runs its own loop.
            s.MouseEvent(121, 20, false, true);
            s.MouseEvent(121, 20, true, true);
            s.MouseEvent(121, 20, false, true);
        });
    once->MouseEvent(120, 20, false, true);
    once->MouseEvent(120, 20, true, true);
    once->MouseEvent(120, 20, false, true);
    EXPECT_EQ(calls, 1);
    // After the handler returns the element is live again and no handler counts as running.
    EXPECT_TRUE(once->IsLive("Once"));
    EXPECT_EQ(skin::RunningHandlers(), 0);
}

TEST_F(DispatchTest, PressRightAfterAClickIsTakenAsARelease)
{
    Click(20, 20);
    Press(20, 20);
    // With no move after the click, this press is handled as a release, so Btn shows the hover
    // look rather than the pressed one.
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kOver);
    skin->MouseEvent(20, 20, false, true);
    Press(20, 20);
    // After that release, a further press counts as a press again.
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kDown);
}

TEST_F(DispatchTest, NewPressOnTheSameSpotAfterAClickClicksAgain)
{
    // The pointer does not move between the two clicks, so nothing but the press itself follows the first.
    Click(20, 20);
    // MousePress is handled as a real new press, so a second click on the unmoved spot still
    // notifies.
    skin->MousePress(20, 20, true);
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kDown);
    skin->MouseEvent(20, 20, false, true);
    EXPECT_EQ(notices, (std::vector<std::string>{"Btn", "Btn"}));
}

TEST_F(DispatchTest, DuplicateNamesAreAllLiveButOnlyTheFirstIsFound)
{
    SkinDraft draft = StandardSkin();
    draft.elements = {"Twin,10,10,20,20", "Twin,40,10,20,20"};
    std::unique_ptr<TSkin> twins = Load(draft, Recorder());
    // Lookup returns the first element of that name.
    EXPECT_EQ(twins->FindButton("Twin")->Rectangle(), (skin::Rect{10, 10, 30, 30}));
    twins->MouseEvent(45, 15, false, true);
    // The second Twin still takes hover and clicks, and its notice carries the shared name.
    EXPECT_EQ(SurfaceAt(*twins, 45, 15), kOver);
    twins->MouseEvent(45, 15, true, true);
    twins->MouseEvent(45, 15, false, true);
    EXPECT_EQ(notices, std::vector<std::string>{"Twin"});
    // Name lookup is case-sensitive.
    EXPECT_EQ(twins->FindButton("twin"), nullptr);
}

TEST_F(DispatchTest, OperationsOnNamesTheSkinLacksDoNothing)
{
    const core::Bitmap24 before = skin->Canvas().Surface();
    // Besides unknown names (including lower-case btn), some entries aim at Btn with something it
    // cannot take. These are an unknown companion, a slider position on an element never made a
    // slider, and x.bmp from the folder /. Each one must leave the surface and the notices
    // unchanged.
    const std::vector<std::function<void(TSkin&)>> operations = {
        [](TSkin& s) { s.SetCaption("btn", "x"); },
        [](TSkin& s) { s.SetCaptionStyle("Nope", "x", 0, skin::FontRecord{}, true, true, true); },
        [](TSkin& s) { s.SetHint("Nope", "x", true, false); },
        [](TSkin& s) {
            // Btn with a trailing space is a different name, so neither entry matches.
            s.SetEnabled({"Nope", "Btn "}, false);
        },
        [](TSkin& s) { s.SetVisible("Nope", false); },
        [](TSkin& s) { s.SetChecked("Nope", true); },
        [](TSkin& s) { s.SetTextColour("Nope", 0xFF, true); },
        [](TSkin& s) { s.SetBackColour("Nope", 0xFF, true); },
        [](TSkin& s) { s.MakeGroupMember("Nope", 1, false); },
        [](TSkin& s) { s.LinkCompanion("Btn", "Nope", false, true, true); },
        [](TSkin& s) { s.MakeSpinBox("Nope", 0, 9, 1, true, ""); },
        [](TSkin& s) { s.SetSpinValue("Nope", 3, ""); },
        [](TSkin& s) { s.MakeSlider("Nope", 0, 9, 1, false, true, false, 0, 0, 0, 0, false); },
        [](TSkin& s) { s.SetSliderPosition("Btn", 3); },
        [](TSkin& s) { s.SetPercentValue("Nope", 3); },
        [](TSkin& s) { s.SetColour("Nope", 0xFF, 255, true); },
        [](TSkin& s) { s.ShowPicture("Btn", "/", "x.bmp"); },
        [](TSkin& s) { s.RedrawButtons("Nope", true); },
    };
    for (const auto& operation : operations) {
        operation(*skin);
    }
    EXPECT_EQ(skin->Canvas().Surface(), before);
    EXPECT_FALSE(skin->IsChecked("Nope"));
    EXPECT_FALSE(skin->IsLive("Nope"));
    EXPECT_FALSE(skin->IsMouseOnButton("Nope"));
    EXPECT_TRUE(skin->IsLive("Btn"));
    EXPECT_TRUE(notices.empty());
}

TEST_F(DispatchTest, HandCursorOverLiveElementsOnly)
{
    Move(20, 20);
    // The hand cursor follows hover over live elements and is dropped over the background.
    EXPECT_TRUE(desktop.handCursor);
    Move(180, 140);
    EXPECT_FALSE(desktop.handCursor);
}

TEST_F(DispatchTest, FireButtonCallsTheHandlerForKnownNamesOnly)
{
    skin->FireButton("Other");
    skin->FireButton("Missing");
    // A name the skin lacks is not passed to the handler.
    EXPECT_EQ(notices, std::vector<std::string>{"Other"});
}

TEST_F(DispatchTest, ResetMouseClearsHoverAndPress)
{
    Move(20, 20);
    Press(20, 20);
    skin->ResetMouse();
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kNormal);
    EXPECT_FALSE(skin->IsMouseOnButton("Btn"));
}

TEST_F(DispatchTest, LeaveTimerClearsHoverOncePointerIsOutside)
{
    Move(20, 20);
    // Hover starts the leave timer with kLeaveTimerMs as its interval.
    ASSERT_TRUE(skin->IsLeaveTimerRunning());
    EXPECT_EQ(skin->LeaveTimerInterval(), TSkin::kLeaveTimerMs);
    desktop.widgetUnderCursor = skin->Image();
    // While the skin's own image is under the pointer, a tick keeps the hover and the timer.
    skin->LeaveTimerTick();
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kOver);
    EXPECT_TRUE(skin->IsLeaveTimerRunning());
    desktop.widgetUnderCursor = nullptr;
    // Once nothing of the skin is under the pointer, the tick drops the hover and stops the timer.
    skin->LeaveTimerTick();
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kNormal);
    EXPECT_FALSE(skin->IsLeaveTimerRunning());
}

TEST_F(DispatchTest, LeaveTimerWaitsWhileTheButtonIsHeldAndLeavesWhenInactive)
{
    Move(20, 20);
    desktop.widgetUnderCursor = skin->Image();
    desktop.buttonDown = true;
    desktop.foreground = false;
    // A held button keeps the hover even in an inactive window.
    skin->LeaveTimerTick();
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kOver);
    desktop.buttonDown = false;
    // Once the button is up, the inactive window drops hover although the pointer is still on the
    // image.
    skin->LeaveTimerTick();
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), kNormal);
}

TEST_F(DispatchTest, BalloonOpensBelowInTheTopEighthOfTheScreen)
{
    // The last false keeps the given text as the balloon's header.
    skin->SetHint("Btn", "Tip", true, false);
    owner.move(0, 0);
    Move(20, 20);
    ASSERT_EQ(desktop.balloons.size(), 1u);
    EXPECT_EQ(desktop.balloons[0].header, "Tip");
    EXPECT_EQ(desktop.balloons[0].position, skin::BalloonPosition::RightDown);
    // With the owner at the origin the anchor is the middle of Btn's bottom edge, (30, 30), well
    // inside the top eighth of a 1024-row screen, so the balloon opens down and to the right.
    EXPECT_EQ(desktop.balloons[0].anchor, QPoint(30, 30));

    Move(180, 140);
    // Moving onto the background cancels the balloon.
    EXPECT_FALSE(desktop.balloonShowing);
    owner.move(100, 300);
    Move(20, 20);
    ASSERT_EQ(desktop.balloons.size(), 2u);
    EXPECT_EQ(desktop.balloons[1].position, skin::BalloonPosition::RightUp);
    // Lower on the screen the anchor is the middle of Btn's top edge, 100+30 and 300+10, and the
    // balloon opens upward.
    EXPECT_EQ(desktop.balloons[1].anchor, QPoint(130, 310));
}

TEST_F(DispatchTest, HintUsesCaptionWhenAskedAndTextIsEmpty)
{
    skin->SetCaption("Btn", "Cap");
    // The last true makes an empty hint fall back to the caption.
    skin->SetHint("Btn", "", true, true);
    Move(20, 20);
    ASSERT_EQ(desktop.balloons.size(), 1u);
    EXPECT_EQ(desktop.balloons[0].header, "Cap");
    Press(20, 20);
    // A press closes the balloon.
    EXPECT_FALSE(desktop.balloonShowing);
}

TEST_F(DispatchTest, PressOnBackgroundDragsTheWindow)
{
    owner.move(100, 100);
    // The drag follows the desktop's cursor, not the event coordinates.
    desktop.cursor = QPoint(500, 500);
    Press(180, 140);
    EXPECT_TRUE(skin->Dragging());
    desktop.cursor = QPoint(510, 495);
    Press(190, 135);
    // The owner moves by the cursor's change, +10 and -5, and one moved notice is posted.
    EXPECT_EQ(owner.pos(), QPoint(110, 95));
    EXPECT_EQ(desktop.skinMovedNotices, 1);
    Press(190, 135);
    // A repeated event without cursor movement moves nothing and posts no notice.
    EXPECT_EQ(desktop.skinMovedNotices, 1) << "no move, no notice";
    skin->MouseEvent(190, 135, false, true);
    EXPECT_FALSE(skin->Dragging());
    desktop.cursor = QPoint(600, 600);
    Move(10, 10);
    // After the release, cursor moves no longer carry the window.
    EXPECT_EQ(owner.pos(), QPoint(110, 95));
}

TEST_F(DispatchTest, DragLeavesAStripOfTheHeaderOnTheScreen)
{
    desktop.screen = QRect(0, 0, 1280, 1024);
    owner.move(100, 100);
    desktop.cursor = QPoint(500, 500);
    Press(180, 140);
    desktop.cursor = QPoint(5000, 5000);
    Press(185, 145);
    // Pushed past the bottom right, the window stops with kReachableStrip pixels still on the
    // screen each way.
    EXPECT_EQ(owner.pos(), QPoint(1280 - skin::kReachableStrip, 1024 - skin::kReachableStrip));
    desktop.cursor = QPoint(-9000, -9000);
    Press(185, 145);
    // Pushed past the top left, only the strip stays on screen sideways, but the top edge is held
    // at 0.
    EXPECT_EQ(owner.pos(), QPoint(skin::kReachableStrip - owner.width(), 0)) << "the header never leaves the top";
}

struct ReachCase
{
    const char* label;
    QPoint wanted;
    QSize size;
    QPoint expected;
};

TEST(ReachablePosition, KeepsTheHeaderOrTheCommandRowWithinReach)
{
    const QRect screen(0, 0, 800, 600);
    // On this 800 by 600 screen the cases keep 40 pixels in reach: x 790 becomes 760 = 800 - 40,
    // and x -400 with width 300 becomes -260 = 40 - 300. y 700 becomes 560, and y stays at or
    // below 0 except for a window taller than the screen, whose bottom then meets the screen's
    // bottom (600 - 700 = -100).
    const ReachCase cases[] = {
        {"inside", {100, 100}, {300, 200}, {100, 100}},
        {"past the right", {790, 100}, {300, 200}, {760, 100}},
        {"past the left", {-400, 100}, {300, 200}, {-260, 100}},
        {"above the top", {100, -50}, {300, 200}, {100, 0}},
        {"below the bottom", {100, 700}, {300, 200}, {100, 560}},
        {"taller than the screen rises to its bottom edge", {0, -500}, {900, 700}, {0, -100}},
        {"wider than the screen slides to its right edge", {-100, 0}, {900, 700}, {-100, 0}},
    };
    for (const ReachCase& c : cases) {
        EXPECT_EQ(skin::ReachablePosition(c.wanted, c.size, screen), c.expected) << c.label;
    }
}

TEST_F(DispatchTest, BringOnScreenPullsAWindowBack)
{
    desktop.screen = QRect(0, 0, 1280, 1024);
    owner.move(2000, -300);
    skin->BringOnScreen();
    // Unlike dragging, BringOnScreen brings the whole window in: its right edge at 1280 and its
    // top at 0.
    EXPECT_EQ(owner.pos(), QPoint(1280 - owner.width(), 0));
    desktop.screen = QRect(0, 0, owner.width() - 10, owner.height() - 10);
    owner.move(50, 50);
    skin->BringOnScreen();
    // A window larger than the screen goes to the screen's top left corner.
    EXPECT_EQ(owner.pos(), QPoint(0, 0)) << "larger than the screen: its top left corner";
}

TEST_F(DispatchTest, NotDraggableSkinStaysPut)
{
    skin->SetDraggable(false);
    owner.move(100, 100);
    desktop.cursor = QPoint(500, 500);
    Press(180, 140);
    desktop.cursor = QPoint(520, 520);
    Press(185, 140);
    // With dragging turned off, a press on the background does not move the owner.
    EXPECT_EQ(owner.pos(), QPoint(100, 100));
}

TEST_F(DispatchTest, BandModeWithoutBandEnabledNeitherMovesNorDraws)
{
    // Band mode alone stops the window drag, but no band is drawn until SetBandEnabled.
    skin->SetBandMode(true);
    owner.move(0, 0);
    desktop.cursor = QPoint(150, 100);
    Press(150, 100);
    desktop.cursor = QPoint(190, 140);
    Press(190, 140);
    EXPECT_EQ(owner.pos(), QPoint(0, 0));
    EXPECT_FALSE(skin->Image()->Band().has_value());
    skin->MouseEvent(190, 140, false, true);
    EXPECT_TRUE(notices.empty());
}

class BandTest : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinDraft draft = StandardSkin();
        // Keys 20 wide at x 10, 40, 70, 100 and 130 on rows 50 to 70, so their middles are at x
        // 20, 50, 80, 110 and 140, y 60.
        draft.elements = {"K1,10,50,20,20", "K2,40,50,20,20", "K3,70,50,20,20", "K4,100,50,20,20", "K5,130,50,20,20"};
        skin = Load(draft, Recorder());
        ASSERT_TRUE(skin);
        skin->SetBandMode(true);
        skin->SetBandEnabled(true);
        owner.move(0, 0);
    }

    // Drags a band from (5, 45) to (95, 75): it holds the middles of K1, K2 and K3. While drawn, K1 and K2
    // show the given looks.
    void DragBand(core::Colour k1Look = kOver, core::Colour k2Look = kOver)
    {
        desktop.cursor = QPoint(5, 45);
        skin->MouseEvent(5, 45, true, true);
        desktop.cursor = QPoint(95, 75);
        skin->MouseEvent(95, 75, true, true);
        ASSERT_TRUE(skin->Image()->Band().has_value());
        // Pressed at (5, 45) and moved to (95, 75), the band is 90 by 30; middles 20, 50 and 80
        // lie inside it and 110 does not.
        EXPECT_EQ(*skin->Image()->Band(), QRect(5, 45, 90, 30));
        EXPECT_EQ(SurfaceAt(*skin, 15, 55), k1Look);
        EXPECT_EQ(SurfaceAt(*skin, 45, 55), k2Look);
        EXPECT_EQ(SurfaceAt(*skin, 105, 55), kNormal);
        // The release ends the band and applies the selection.
        skin->MouseEvent(95, 75, false, true);
    }

    std::vector<bool> Checked() const
    {
        std::vector<bool> checked;
        for (const char* name : {"K1", "K2", "K3", "K4", "K5"}) {
            checked.push_back(skin->IsChecked(name));
        }
        return checked;
    }

    std::unique_ptr<TSkin> skin;
};

TEST_F(BandTest, BandChecksTheElementsWhoseMiddlesItHolds)
{
    skin->SetChecked("K5", true);
    DragBand();
    // The band replaces the selection, so K5, checked before but outside the band, is unchecked.
    EXPECT_EQ(Checked(), (std::vector<bool>{true, true, true, false, false}));
    // One notice with a null element, which Recorder logs as the empty name.
    EXPECT_EQ(notices, std::vector<std::string>{""});
    EXPECT_FALSE(skin->Image()->Band().has_value());
    EXPECT_EQ(owner.pos(), QPoint(0, 0));
}

TEST_F(BandTest, BandWithControlTogglesTheHeldElementsAndKeepsTheOthers)
{
    skin->SetChecked({"K1", "K5"}, true);
    desktop.controlDown = true;
    // With Control a checked element inside the band shows as it will be: unchecked.
    DragBand(kNormal);
    // Control flips K1 off and K2 and K3 on, while K5 keeps its check.
    EXPECT_EQ(Checked(), (std::vector<bool>{false, true, true, false, true}));
}

TEST_F(BandTest, DisabledElementsTakeNoPart)
{
    skin->SetEnabled("K2", false);
    DragBand(kOver, kDisable);
    // K2 shows its disabled look during the band and stays unchecked.
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false, true, false, false}));
}

class CaptionTest : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinDraft draft = StandardSkin();
        draft.elements = {"Cap,10,40,150,20", "Trunc,10,70,150,20"};
        skin = Load(draft, Recorder());
        ASSERT_TRUE(skin);
    }

    int TextWidth(const std::string& text) const
    {
        // Measures with the font the skin draws captions in, so the expected edges match to the
        // pixel.
        return QFontMetrics(skin::CaptionFont(skin->Canvas().FontFace(), kFont))
            .horizontalAdvance(QString::fromStdString(text));
    }

    const skin::FontRecord kFont{8, skin::font_style::kBold, 0xFFFFFF};
    std::unique_ptr<TSkin> skin;
};

TEST_F(CaptionTest, LeftAlignedHitAreaRunsFromElementEdgeToTheEndOfTheText)
{
    // Left aligned (-1) with the last flag true, the hit area follows the text. The text area
    // begins at 20, so the text ends at 20 + kAlignMargin + width.
    skin->SetCaptionStyle("Cap", "Hello", -1, kFont, false, false, true, skin::Rect{20, 40, 160, 60});
    const int end = 20 + skin::kAlignMargin + TextWidth("Hello");
    const skin::Rect& hit = skin->FindButton("Cap")->Main().rect;
    EXPECT_EQ(hit.left, 10);
    // The hit area's right edge is exclusive: end - 1 is on the element and end is not.
    EXPECT_EQ(hit.right, end);
    skin->MouseEvent(10, 50, false, true);
    EXPECT_TRUE(skin->IsMouseOnButton("Cap"));
    skin->MouseEvent(end - 1, 50, false, true);
    EXPECT_TRUE(skin->IsMouseOnButton("Cap"));
    skin->MouseEvent(end, 50, false, true);
    EXPECT_FALSE(skin->IsMouseOnButton("Cap"));
}

TEST_F(CaptionTest, CentredAndRightAlignedHitAreasFollowTheText)
{
    const int width = TextWidth("Hello");
    skin->SetCaptionStyle("Cap", "Hello", 0, kFont, false, false, true);
    // Centred text sits at 10 + (150 - width) / 2 in the 150-wide element, and the hit area covers
    // just the text.
    EXPECT_EQ(skin->FindButton("Cap")->Main().rect.left, 10 + (150 - width) / 2);
    EXPECT_EQ(skin->FindButton("Cap")->Main().rect.right, 10 + (150 - width) / 2 + width);
    skin->SetCaptionStyle("Cap", "Hello", 1, kFont, false, false, true, skin::Rect{10, 40, 140, 60});
    // Right aligned, the text ends kAlignMargin before the text area's right edge at 140, and the
    // hit area reaches on to the element's right edge at 160.
    EXPECT_EQ(skin->FindButton("Cap")->Main().rect.left, 140 - skin::kAlignMargin - width);
    EXPECT_EQ(skin->FindButton("Cap")->Main().rect.right, 160);
}

TEST_F(CaptionTest, EmptyCaptionHitAreaIsTheSideOutsideTheTextArea)
{
    skin->SetCaptionStyle("Cap", "", -1, kFont, false, false, true, skin::Rect{30, 42, 160, 58});
    // An empty caption leaves the side beyond the text area: from the element's edge to the text
    // area's, over the text area's rows.
    EXPECT_EQ(skin->FindButton("Cap")->Main().rect, (skin::Rect{10, 42, 30, 58}));
    skin->SetCaptionStyle("Cap", "", 1, kFont, false, false, true, skin::Rect{10, 42, 120, 58});
    EXPECT_EQ(skin->FindButton("Cap")->Main().rect, (skin::Rect{120, 42, 160, 58}));
    skin->SetCaptionStyle("Cap", "", 0, kFont, false, false, true);
    // Centred with no text, there is no hit area at all.
    EXPECT_TRUE(skin->FindButton("Cap")->Main().rect.IsEmpty());
    skin->SetCaptionStyle("Cap", "x", 0, kFont, false, false, false);
    // With the last flag false the hit area is the whole element again.
    EXPECT_EQ(skin->FindButton("Cap")->Main().rect, (skin::Rect{10, 40, 160, 60}));
}

TEST_F(CaptionTest, TruncatedExactlyWhenTheTextIsWiderThanItsArea)
{
    const std::string text = "Truncation";
    const int width = TextWidth(text);
    skin->SetCaptionStyle("Trunc", text, -1, kFont, false, false, false,
                          skin::Rect{10, 70, 10 + skin::kAlignMargin + width, 90});
    // The text plus kAlignMargin fits exactly, so it is not truncated; one pixel less and it is.
    EXPECT_FALSE(skin->FindButton("Trunc")->Truncated());
    skin->SetCaptionStyle("Trunc", text, -1, kFont, false, false, false,
                          skin::Rect{10, 70, 10 + skin::kAlignMargin + width - 1, 90});
    EXPECT_TRUE(skin->FindButton("Trunc")->Truncated());
}

TEST_F(CaptionTest, CaptionIsDrawnInItsFontColourInsideItsTextAreaOnly)
{
    skin->SetCaptionStyle("Cap", "MMMM", 0, kFont, false, false, false, skin::Rect{40, 42, 100, 58});
    int white = 0;
    for (int y = 40; y < 60; ++y) {
        for (int x = 10; x < 160; ++x) {
            const core::Colour c = SurfaceAt(*skin, x, y);
            // Pixels outside the text area must still show the Normal picture.
            const bool inside = x >= 40 && x < 100 && y >= 42 && y < 58;
            if (!inside) {
                EXPECT_EQ(c, kNormal) << x << "," << y;
            }
            white += c == 0xFFFFFF ? 1 : 0;
        }
    }
    // Requiring more than 10 white pixels proves the text was drawn at all.
    EXPECT_GT(white, 10);
}

TEST_F(CaptionTest, MultiLineCaptionWrapsAndIsCutAtTheBottom)
{
    const std::string text = "one two three four five six seven eight nine ten eleven twelve";
    skin->SetCaptionStyle("Cap", text, -1, kFont, true, true, false);
    // Twelve words wrapped into 20 rows cannot all fit, so the caption is cut and truncated; one
    // word fits.
    EXPECT_TRUE(skin->FindButton("Cap")->Truncated());
    skin->SetCaptionStyle("Cap", "one", -1, kFont, true, true, false);
    EXPECT_FALSE(skin->FindButton("Cap")->Truncated());
}

TEST_F(CaptionTest, DefaultTextColourContrastsWithTheBackground)
{
    const skin::TSkinButton* element = skin->FindButton("Cap");
    // The back colour comes from the Normal picture, and the default text colour is its inverse,
    // kNormal XOR 0xFFFFFF.
    EXPECT_EQ(element->BackColour(), kNormal);
    EXPECT_EQ(element->Font(skin::Look::Normal).colour, kNormal ^ 0xFFFFFFu);
    EXPECT_EQ(element->Font(skin::Look::Normal).size, 8);
}

TEST_F(CaptionTest, SetCaptionStyleEnablesOrDisablesFromTheLiveState)
{
    // This form takes size, style and a list of colours. The first flag true leaves the element
    // not live, and the fourth colour becomes the disabled text colour.
    skin->SetCaptionStyle("Cap", "a", 0, 10, skin::font_style::kBold, {0x808080, 0xC0C0C0, 0xFFFFFF, 0x4B4B4B}, true,
                          false, false);
    EXPECT_FALSE(skin->IsLive("Cap"));
    EXPECT_EQ(skin->FindButton("Cap")->Font(skin::Look::Disabled).colour, 0x4B4B4Bu);
    skin->SetCaptionStyle("Cap", "a", 0, 10, 0, {0x808080, 0xC0C0C0, 0xFFFFFF}, false, false, false);
    EXPECT_TRUE(skin->IsLive("Cap"));
    // With only three colours given, the disabled colour comes out equal to the first, 0x808080.
    EXPECT_EQ(skin->FindButton("Cap")->Font(skin::Look::Disabled).colour, 0x808080u);
}

TEST_F(CaptionTest, SkinFontChangeRedrawsOnlyWhenAskedAndChanged)
{
    skin->SetCaption("Cap", "Hello");
    const core::Bitmap24 before = skin->Canvas().Surface();
    // An empty face with the current charset changes nothing, so the surface is not redrawn.
    skin->SetSkinFont("", skin->Canvas().FontCharset(), true);
    EXPECT_EQ(skin->Canvas().Surface(), before);
    skin->SetSkinFont("Liberation Mono", 0, true);
    // A new face and charset are stored on the canvas.
    EXPECT_EQ(skin->Canvas().FontFace(), QString("Liberation Mono"));
    EXPECT_EQ(skin->Canvas().FontCharset(), 0);
}

} // namespace
