/*
 * Exercises the value elements of a loaded TSkin: spin boxes, sliders and percent bars. SetUp
 * writes a thumb picture, loads a skin whose elements are given as left, top, width and height,
 * and each test then turns an element into one kind with a Make call. The tests drive it only
 * through MouseEvent sequences and the Set calls, and read back rects, values, captions, pixels of
 * the drawn surface through SurfaceAt, and the fixture's notices list, whose length counts the
 * notifications the skin sent.
 */
#include "skin_fixtures.h"

#include "skin/skin.h"

#include <gtest/gtest.h>

namespace {

using namespace skin_fixtures;
using skin::Rect;
using skin::TSkin;

// The thumb's body colour; pixels of this colour on the surface show where the thumb was drawn.
constexpr core::Colour kThumbColour = 0x00C0C0C0;
// The thumb's transparent colour; it must never reach the surface, where the fill under it shows
// instead.
constexpr core::Colour kThumbKey = 0x00FF00FF;

class ValueTest : public SkinTest
{
protected:
    void SetUp() override
    {
        // A 10 x 10 thumb for horizontal sliders whose left column is its transparent colour.
        core::Bitmap24 thumb = Plain(10, 10, kThumbColour);
        for (int y = 0; y < 10; ++y) {
            thumb.SetPixel(0, y, kThumbKey);
        }
        // The picture has to be on disk before Load below, since the skin reads it while loading.
        ASSERT_TRUE(core::WriteBmp24(folder / "scroll_arrow_up.bmp", thumb));
        SkinDraft draft = StandardSkin();
        // Spin covers 20..80 by 20..40. Spin2 adds a text area starting at 100 and 30 wide, and
        // Tall (10 x 50) is used both as a vertical slider and as a percent bar.
        draft.elements = {"Spin,20,20,60,20",    "Spin2,100,20,60,20,100,20,30,20",
                          "Slider,20,60,100,12", "Bare,20,80,100,12",
                          "Bar,20,100,100,10",   "Tall,150,60,10,50"};
        skin = Load(draft, Recorder());
        ASSERT_TRUE(skin);
    }

    // Press and release in place, then move to 190,145 so that later events start with the pointer
    // away from the element just clicked.
    void Click(int x, int y)
    {
        skin->MouseEvent(x, y, false, true);
        skin->MouseEvent(x, y, true, true);
        skin->MouseEvent(x, y, false, true);
        skin->MouseEvent(190, 145, false, true);
    }

    std::unique_ptr<TSkin> skin;
};

// Spin is 60 wide, so the text part takes 20..64 and the arrows take the last 16 pixels, 64..80.
// Its 20-pixel height is halved, up over 20..30 and down over 30..40.
TEST_F(ValueTest, SpinBoxWithoutTextAreaSplitsSixteenPixelsOfArrows)
{
    skin->MakeSpinBox("Spin", 0, 10, 5, true, "");
    const skin::TSkinButton* spin = skin->FindButton("Spin");
    EXPECT_EQ(spin->TextPart().rect, (Rect{20, 20, 64, 40}));
    EXPECT_EQ(spin->TextArea(), (Rect{20, 20, 64, 40}));
    EXPECT_EQ(spin->UpPart().rect, (Rect{64, 20, 80, 30}));
    EXPECT_EQ(spin->DownPart().rect, (Rect{64, 30, 80, 40}));
    EXPECT_EQ(spin->Caption(), "5");
}

// The text area 100 + 30 ends the text part at 130, and the arrows fill the rest up to the
// element's right edge at 160.
TEST_F(ValueTest, SpinBoxWithTextAreaEndsItsTextPartThere)
{
    skin->MakeSpinBox("Spin2", 0, 10, 5, true, "");
    const skin::TSkinButton* spin = skin->FindButton("Spin2");
    EXPECT_EQ(spin->TextPart().rect, (Rect{100, 20, 130, 40}));
    EXPECT_EQ(spin->UpPart().rect, (Rect{130, 20, 160, 30}));
}

// Starting at the maximum 10, the up arrow changes nothing and sends nothing. The down arrow gives
// 9 and one notice. SetSpinValue itself adds no notice, and the down arrow at 0 adds none either.
TEST_F(ValueTest, SpinBoxArrowsStopAtTheRange)
{
    skin->MakeSpinBox("Spin", 0, 10, 10, true, "");
    Click(70, 25);
    EXPECT_EQ(skin->FindButton("Spin")->Value(), 10);
    EXPECT_TRUE(notices.empty());
    Click(70, 35);
    EXPECT_EQ(skin->FindButton("Spin")->Value(), 9);
    EXPECT_EQ(skin->FindButton("Spin")->Caption(), "9");
    EXPECT_EQ(notices.size(), 1u);
    skin->SetSpinValue("Spin", 0, "");
    Click(70, 35);
    EXPECT_EQ(skin->FindButton("Spin")->Value(), 0);
    EXPECT_EQ(notices.size(), 1u);
}

// Passing false and "three" shows that text instead of the number. A click on the text part sets
// TextPartClicked and notifies, and the next arrow click clears that flag.
TEST_F(ValueTest, SpinBoxTextPartClickAndTextCaption)
{
    skin->MakeSpinBox("Spin", 0, 10, 3, false, "three");
    EXPECT_EQ(skin->FindButton("Spin")->Caption(), "three");
    Click(30, 30);
    EXPECT_TRUE(skin->FindButton("Spin")->TextPartClicked());
    EXPECT_EQ(notices.size(), 1u);
    Click(70, 25);
    EXPECT_FALSE(skin->FindButton("Spin")->TextPartClicked());
    EXPECT_EQ(skin->FindButton("Spin")->Value(), 4);
    EXPECT_EQ(skin->FindButton("Spin")->Caption(), "") << "the arrows clear a text caption";
    skin->SetSpinValue("Spin", 99, "x");
    // 99 is clamped to the range maximum of 10.
    EXPECT_EQ(skin->FindButton("Spin")->Value(), 10);
}

// The track is 100 wide and the thumb 10, so the three steps are (100 - 10) / 3 = 30 pixels each.
// Position 2, for example, puts the thumb at 80..90. The thumb takes the top 10 of the element's
// 12 rows.
TEST_F(ValueTest, SliderThumbSitsAtEachPositionOfTheTrack)
{
    skin->MakeSlider("Slider", 0, 3, 0, false, true, false, 0, 0, 0, 0, false);
    const skin::TSkinButton* slider = skin->FindButton("Slider");
    ASSERT_TRUE(slider->HasThumb());
    EXPECT_FALSE(slider->Vertical());
    for (int position = 0; position <= 3; ++position) {
        skin->SetSliderPosition("Slider", position);
        EXPECT_EQ(slider->Thumb().rect, (Rect{20 + 30 * position, 60, 30 + 30 * position, 70})) << position;
    }
    skin->SetSliderPosition("Slider", 7);
    // 7 is clamped to the maximum 3.
    EXPECT_EQ(slider->Position(), 3);
}

TEST_F(ValueTest, SliderDrawsFillFromDownAndThumbWithoutItsTransparentColour)
{
    skin->MakeSlider("Slider", 0, 3, 1, false, true, false, 0, 0, 0, 0, false);
    skin->SetSliderPosition("Slider", 2);
    // Thumb at 80..90, its centre at 85: the fill covers 20..84.
    EXPECT_EQ(SurfaceAt(*skin, 20, 71), kDown);
    EXPECT_EQ(SurfaceAt(*skin, 79, 71), kDown);
    EXPECT_EQ(SurfaceAt(*skin, 84, 71), kDown);
    EXPECT_EQ(SurfaceAt(*skin, 85, 71), kNormal);
    EXPECT_EQ(SurfaceAt(*skin, 80, 65), kDown) << "the thumb's transparent column shows the fill";
    EXPECT_EQ(SurfaceAt(*skin, 81, 65), kThumbColour);
    EXPECT_EQ(SurfaceAt(*skin, 89, 69), kThumbColour);
    // At 95, past both the thumb and the fill, the normal picture shows.
    EXPECT_EQ(SurfaceAt(*skin, 95, 65), kNormal);
}

// The last argument false hides the fill and the thumb while the slider is disabled. With true,
// both come back, and the thumb is the enabled one.
TEST_F(ValueTest, DisabledSliderShowsOnlyItsTrackUnlessAskedOtherwise)
{
    skin->MakeSlider("Slider", 0, 3, 2, false, true, false, 0, 0, 0, 0, false);
    skin->SetEnabled("Slider", false);
    EXPECT_EQ(SurfaceAt(*skin, 30, 65), kNormal);
    EXPECT_EQ(SurfaceAt(*skin, 85, 65), kNormal);
    skin->MakeSlider("Slider", 0, 3, 2, false, true, false, 0, 0, 0, 0, true);
    // MakeSlider itself draws nothing, so the redraw is what puts the new setting on the surface.
    skin->RedrawButtons("Slider", false);
    EXPECT_EQ(SurfaceAt(*skin, 30, 65), kDown);
    EXPECT_EQ(SurfaceAt(*skin, 85, 65), kThumbColour) << "no disabled thumb: the enabled one";
}

TEST_F(ValueTest, DraggingTheThumbNotifiesOncePerPositionChange)
{
    skin->MakeSlider("Slider", 0, 3, 0, false, true, false, 0, 0, 0, 0, false);
    std::vector<int> positions;
    std::unique_ptr<TSkin>& s = skin;
    // The press at 25 lands on the thumb at 20..30, which starts a drag.
    skin->MouseEvent(25, 65, false, true);
    skin->MouseEvent(25, 65, true, true);
    // Several of these moves stay within one position; only a change of position adds a notice,
    // and each change adds exactly one.
    for (int x : {30, 40, 55, 56, 57, 70, 85, 100, 115, 130}) {
        const std::size_t before = notices.size();
        s->MouseEvent(x, 66, true, true);
        if (notices.size() != before) {
            positions.push_back(s->FindButton("Slider")->Position());
        }
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3}));
    // The thumb stops at 110, the last position (20 + 3 * 30), even though the pointer goes
    // further.
    EXPECT_EQ(skin->FindButton("Slider")->Thumb().rect.left, 110);
    skin->MouseEvent(130, 66, false, true);
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_EQ(skin->FindButton("Slider")->Position(), 3);
}

TEST_F(ValueTest, ReleasingOnANewPositionPutsTheThumbOnItsPlace)
{
    skin->MakeSlider("Slider", 0, 3, 0, false, true, false, 0, 0, 0, 0, false);
    skin->MouseEvent(25, 65, false, true);
    skin->MouseEvent(25, 65, true, true);
    skin->MouseEvent(41, 65, true, true);
    ASSERT_EQ(skin->FindButton("Slider")->Position(), 1);
    // The press was 5 pixels into the thumb, so at 41 the thumb's left is 41 - 5 = 36, which lies
    // nearest position 1.
    EXPECT_EQ(skin->FindButton("Slider")->Thumb().rect.left, 36) << "the thumb follows the pointer";
    skin->MouseEvent(41, 65, false, true);
    EXPECT_EQ(skin->FindButton("Slider")->Thumb().rect.left, 36) << "same position: it stays where dragged";

    skin->MouseEvent(41, 65, true, true);
    skin->MouseEvent(41, 65, true, true);
    // Released at 84, the thumb's left would be 79, nearest position 2, so the thumb snaps to that
    // position's place at 80..90. That is the second change, and so the second notice.
    skin->MouseEvent(84, 65, false, true);
    EXPECT_EQ(skin->FindButton("Slider")->Position(), 2);
    EXPECT_EQ(skin->FindButton("Slider")->Thumb().rect, (Rect{80, 60, 90, 70}));
    EXPECT_EQ(notices.size(), 2u);
}

// A quick drag leaves the thumb behind the pointer: letting the button go still ends the drag there, and the
// pointer's later moves change nothing.
TEST_F(ValueTest, ADragEndsWhereTheButtonIsLetGoEvenAheadOfTheThumb)
{
    // Track 20..120 with a 10-pixel thumb over 0..5: 18 pixels a step, the thumb's middle at 25 + 18 * position.
    skin->MakeSlider("Slider", 0, 5, 4, false, true, false, 0, 0, 0, 0, false);
    const auto at = [](int position) { return 25 + 18 * position; };
    skin->MouseEvent(at(4), 66, false, true);
    skin->MouseEvent(at(4), 66, true, true);
    skin->MouseEvent(at(3), 66, true, true);
    skin->MouseEvent(at(2), 66, true, true);
    skin->MouseEvent(at(2), 66, false, true);
    ASSERT_EQ(skin->FindButton("Slider")->Position(), 2);
    const std::size_t notified = notices.size();
    // With the button up, neither of these moves reaches the slider.
    skin->MouseEvent(110, 150, false, true);
    skin->MouseEvent(110, 66, false, true);
    EXPECT_EQ(skin->FindButton("Slider")->Position(), 2);
    EXPECT_EQ(notices.size(), notified);
    EXPECT_EQ(skin->FindButton("Slider")->Thumb().rect.left, 20 + 18 * 2) << "the thumb sits on the position";
}

TEST_F(ValueTest, TrackClickSetsThePositionFromTheReleasePoint)
{
    skin->MakeSlider("Slider", 0, 3, 0, false, true, false, 0, 0, 0, 0, false);
    // Row 71 is below the thumb, so this press and release hit the track rather than the thumb.
    Click(112, 71);
    EXPECT_EQ(skin->FindButton("Slider")->Position(), 3);
    EXPECT_EQ(skin->FindButton("Slider")->Thumb().rect.left, 110);
    EXPECT_EQ(notices.size(), 1u);
    Click(113, 71);
    EXPECT_EQ(notices.size(), 1u) << "same position, no notification";
}

// The only argument that differs from the Slider calls is the seventh, true here. Range 0..4 over
// 100 pixels is 25 pixels a step, so value 1 gives a value point of 20 + 25 = 45.
TEST_F(ValueTest, SliderWithoutThumbPictureFillsUpToTheValue)
{
    skin->MakeSlider("Bare", 0, 4, 1, false, true, true, 0, 0, 0, 0, false);
    const skin::TSkinButton* slider = skin->FindButton("Bare");
    EXPECT_FALSE(slider->HasThumb());
    EXPECT_EQ(slider->ValuePointX(), 45);
    EXPECT_EQ(SurfaceAt(*skin, 44, 85), kNormal) << "making a slider draws nothing";
    // Setting the position draws the fill even when the value is unchanged.
    skin->SetSliderPosition("Bare", 1);
    EXPECT_EQ(SurfaceAt(*skin, 44, 85), kDown);
    EXPECT_EQ(SurfaceAt(*skin, 45, 85), kNormal);
    skin->MouseEvent(45, 85, false, true);
    skin->MouseEvent(45, 85, true, true);
    // The drag moves the value point along with the pointer: 95 = 20 + 25 * 3.
    skin->MouseEvent(95, 85, true, true);
    EXPECT_EQ(slider->Position(), 3);
    EXPECT_EQ(slider->ValuePointX(), 95);
}

// Tall spans 60..110. With the first flag true, the minimum sits at the top (60) and the maximum
// at the bottom (110). A click at 100 lies 40 of 50 pixels down, giving 10 * 40 / 50 = 8.
TEST_F(ValueTest, ReversedVerticalSliderPutsTheMaximumAtTheBottom)
{
    skin->MakeSlider("Tall", 0, 10, 0, true, true, false, 0, 0, 0, 0, false);
    const skin::TSkinButton* slider = skin->FindButton("Tall");
    EXPECT_TRUE(slider->Vertical());
    EXPECT_EQ(slider->ThumbIndex(), 2u);
    EXPECT_EQ(slider->ValuePointY(), 60);
    skin->SetSliderPosition("Tall", 10);
    EXPECT_EQ(slider->ValuePointY(), 110);
    skin->MouseEvent(155, 100, false, true);
    skin->MouseEvent(155, 100, true, true);
    skin->MouseEvent(155, 100, false, true);
    EXPECT_EQ(slider->Position(), 8);
}

TEST_F(ValueTest, PercentBarShowsRoundedDownAndFillsRoundedUp)
{
    // Value 1 of 0..3 is 33.3%. The caption rounds it down to 33%, while the fill rounds 33.3 of
    // 100 pixels up to 34, ending at 20 + 34 = 54.
    skin->MakePercentBar("Bar", 0, 3, 1, 100, true, false);
    EXPECT_EQ(skin->FindButton("Bar")->Caption(), "33%");
    EXPECT_EQ(skin->FindButton("Bar")->PercentFill(), (Rect{20, 100, 54, 110}));
    skin->SetPercentValue("Bar", -1);
    EXPECT_EQ(skin->FindButton("Bar")->Caption(), "?");
    // After this range call the caption reads 0%, no longer the "?" that the value -1 gave.
    skin->SetPercentRange("Bar", 0, 0, 5);
    EXPECT_EQ(skin->FindButton("Bar")->Caption(), "0%");
}

TEST_F(ValueTest, PercentBarFillComesFromDownOrAboveTheThresholdFromOver)
{
    skin->MakePercentBar("Bar", 0, 3, 1, 100, false, false);
    skin->SetPercentValue("Bar", 2);
    // Going back from 2 to 1 redraws the part the fill left with the normal picture.
    skin->SetPercentValue("Bar", 1);
    EXPECT_EQ(SurfaceAt(*skin, 53, 105), kDown);
    EXPECT_EQ(SurfaceAt(*skin, 54, 105), kNormal);
    // With the last argument true, the 34-pixel fill runs in from the right edge, 86..119. Because
    // 33% lies above the threshold of 20, it is taken from the over picture.
    skin->MakePercentBar("Bar", 0, 3, 1, 20, false, true);
    skin->RedrawButtons("Bar", false);
    EXPECT_EQ(SurfaceAt(*skin, 85, 105), kNormal);
    EXPECT_EQ(SurfaceAt(*skin, 86, 105), kOver);
    Click(90, 105);
    // Clicking a percent bar sends no notification.
    EXPECT_TRUE(notices.empty());
}

TEST_F(ValueTest, HighPercentBarLosesRowsAtTheTop)
{
    skin->MakePercentBar("Tall", 0, 4, 1, 100, false, false);
    // On the 50-row Tall element, 1 of 4 is 12.5 rows, rounded up to 13. The fill grows up from
    // the bottom, so it covers 97..110.
    EXPECT_EQ(skin->FindButton("Tall")->PercentFill(), (Rect{150, 97, 160, 110}));
}

TEST_F(ValueTest, PercentBarCaptionIsOutlined)
{
    skin->MakePercentBar("Bar", 0, 100, 50, 100, true, false);
    skin->SetTextColour("Bar", 0xFFFFFF, true);
    // Light letters with a dark edge, on a background that is neither.
    bool light = false;
    bool dark = false;
    for (int y = 100; y < 110; ++y) {
        for (int x = 20; x < 120; ++x) {
            const core::Colour c = SurfaceAt(*skin, x, y);
            // The thresholds separate the white letters (every channel above 0xC0) and a
            // near-black edge (every channel below 0x08) from the background pictures.
            light = light || (core::RedOf(c) > 0xC0 && core::GreenOf(c) > 0xC0 && core::BlueOf(c) > 0xC0);
            dark = dark || (core::RedOf(c) < 0x08 && core::GreenOf(c) < 0x08 && core::BlueOf(c) < 0x08);
        }
    }
    EXPECT_TRUE(light);
    EXPECT_TRUE(dark);
}

} // namespace
