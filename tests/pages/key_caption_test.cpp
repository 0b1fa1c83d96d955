/*
 * Tests FitKeyCaption, which fits a caption into a key's text area. It first lowers the font size
 * from kKeyCaptionLargest toward kKeyCaptionFloor and only then shortens the text. FitsAt
 * re-measures a result with the same skin measuring helpers, so each fitted caption is checked
 * independently against the area. The suite makes sure a Qt application exists before any test,
 * because fonts are measured.
 */
#include "tests/app/test_application.h"

#include "device/pages/key_caption.h"
#include "skin/caption_text.h"

#include <gtest/gtest.h>
#include <string>

namespace pages {
namespace {

const QString kFace = "Arial";
// The text area of a one-unit key of the keyboard pictures.
const skin::Rect kKeyArea{2, 2, 18, 18};

// Measures the caption in the given face at the fitted size, with the area width as the width
// limit, and requires both dimensions to fit.
bool FitsAt(const KeyCaption& caption, const skin::Rect& area)
{
    const QSize extent = skin::MeasureCaption(skin::CaptionFont(kFace, {caption.size, 0, 0}),
                                              QString::fromStdString(caption.text), area.Width(), true);
    return extent.width() <= area.Width() && extent.height() <= area.Height();
}

class KeyCaptionTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { testing_app::EnsureApplication(); }
};

TEST_F(KeyCaptionTest, ACaptionThatFitsIsKeptAtTheLargestSize)
{
    const KeyCaption fitted = FitKeyCaption(kFace, {0, 0, 60, 30}, "Mute");
    EXPECT_EQ(fitted, (KeyCaption{"Mute", kKeyCaptionLargest, false}));
    // A caption of blanks is trimmed to empty text and is neither shrunk nor marked shortened.
    EXPECT_EQ(FitKeyCaption(kFace, kKeyArea, "  "), (KeyCaption{"", kKeyCaptionLargest, false}));
}

TEST_F(KeyCaptionTest, LongCaptionsAreShrunkThenShortenedUntilTheyFit)
{
    const struct
    {
        const char* caption;
        const char* startsWith;
    } cases[] = {
        {"Corner to corner explosion", "C"},
        {"Äänenvoimakkuus ylös", "Ä"},
        {"中文(简体)", "中"},
        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWW", "W"},
    };
    for (const auto& c : cases) {
        const KeyCaption fitted = FitKeyCaption(kFace, kKeyArea, c.caption);
        EXPECT_TRUE(fitted.shortened) << c.caption;
        EXPECT_GE(fitted.size, kKeyCaptionFloor) << c.caption;
        EXPECT_FALSE(fitted.text.empty()) << c.caption;
        // rfind with position 0 finds only a prefix, so this checks that shortening keeps the
        // start of the caption.
        EXPECT_EQ(fitted.text.rfind(c.startsWith, 0), 0u) << fitted.text;
        EXPECT_TRUE(FitsAt(fitted, kKeyArea)) << fitted.text;
    }
    // A shortened word of letters ends in a full stop; Chinese characters take none.
    EXPECT_EQ(FitKeyCaption(kFace, {0, 0, 60, 30}, "Äänenvoimakkuus ylös").text.find('.') != std::string::npos, true);
    EXPECT_EQ(FitKeyCaption(kFace, kKeyArea, "中文(简体)").text.find('.'), std::string::npos);
}

TEST_F(KeyCaptionTest, ACaptionTooLongForTheLargestSizeIsShrunkBeforeItIsShortened)
{
    // Wide enough for "Volume" at the floor, not at the largest size.
    const KeyCaption largest = FitKeyCaption(kFace, {0, 0, 1000, 100}, "Volume");
    ASSERT_EQ(largest.size, kKeyCaptionLargest);
    const QFont floorFont = skin::CaptionFont(kFace, {kKeyCaptionFloor, 0, 0});
    const QSize floorExtent = skin::MeasureCaption(floorFont, "Volume", 1000, true);
    const int floorWidth = floorExtent.width();
    const QFont largeFont = skin::CaptionFont(kFace, {kKeyCaptionLargest, 0, 0});
    // If the largest size measures no wider than the floor, the area below would not force any
    // shrinking, so the test has nothing to show.
    if (skin::MeasureCaption(largeFont, "Volume", 1000, true).width() <= floorWidth) {
        GTEST_SKIP() << "the font draws both sizes equally wide";
    }
    // The area is exactly the word's extent at the floor size, so the whole word fits only after
    // shrinking, and shortening is not needed.
    const KeyCaption fitted = FitKeyCaption(kFace, {0, 0, floorWidth, floorExtent.height()}, "Volume");
    EXPECT_EQ(fitted.text, "Volume");
    EXPECT_FALSE(fitted.shortened);
    EXPECT_LT(fitted.size, kKeyCaptionLargest);
}

} // namespace
} // namespace pages
