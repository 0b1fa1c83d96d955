/*
 * Tests TSkin's colour elements: key tints, colour boxes, gradients, colour pickers, picture
 * elements and replaced button pictures. Each test loads a StandardSkin draft whose elements are
 * given as "name,x,y,w,h", optionally followed by a text rectangle. The draft is loaded through
 * SkinTest::Load with a Recorder, whose clicked names the tests read from notices. Pixels are then
 * read from the skin surface with SurfaceAt and compared with the fixture's kNormal and kOver
 * colours or with Blend.
 */
#include "skin_fixtures.h"

#include "skin/skin.h"

#include <gtest/gtest.h>

namespace {

using namespace skin_fixtures;
using skin::Rect;
using skin::TSkin;

core::Colour Blend(core::Colour colour, core::Colour old, int alpha)
{
    auto channel = [alpha](int c, int o) { return static_cast<std::uint8_t>((alpha * c + (255 - alpha) * o) / 256); };
    return core::MakeColour(channel(core::RedOf(colour), core::RedOf(old)),
                            channel(core::GreenOf(colour), core::GreenOf(old)),
                            channel(core::BlueOf(colour), core::BlueOf(old)));
}

class ColourTest : public SkinTest
{
protected:
    // A failed load is recorded as a test failure but the test carries on, with the result handed
    // back as it is.
    std::unique_ptr<TSkin> LoadWith(SkinDraft draft)
    {
        std::unique_ptr<TSkin> loaded = Load(draft, Recorder());
        EXPECT_TRUE(loaded);
        return loaded;
    }
};

TEST_F(ColourTest, KeyTintShowsItsColourOnlyOnDarkMaskPixels)
{
    SkinDraft draft = StandardSkin();
    core::Bitmap24 mask = Plain(200, 150, 0xFFFFFF);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 30; ++x) {
            mask.SetPixel(x, y, x % 2 == 0 ? 0x0A0A0A : 0x0B0A0A);
        }
    }
    draft.pictures.emplace("ColorMask", mask);
    draft.elements = {"Key,20,20,20,10"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    skin->MakeKeyTint("Key", 100);
    const core::Colour colour = core::MakeColour(200, 100, 50);
    skin->SetColour("Key", colour, 255, true);
    for (int x = 20; x < 40; ++x) {
        const bool tinted = x < 30 && x % 2 == 0;
        EXPECT_EQ(SurfaceAt(*skin, x, 25), tinted ? Blend(colour, kNormal, 255) : kNormal) << x;
    }
    EXPECT_EQ(Blend(colour, kNormal, 255), core::MakeColour(199, 99, 49));
}

TEST_F(ColourTest, KeyTintWithoutMaskTintsDarkPixelsAndDefaultsToStrength100)
{
    SkinDraft draft = StandardSkin();
    core::Bitmap24 normal = Plain(200, 150, 0x323232);
    normal.SetPixel(21, 21, 0x333232);
    draft.pictures.insert_or_assign("Normal", normal);
    draft.pictures.insert_or_assign("Hide", normal);
    draft.elements = {"Key,20,20,5,5"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    // A strength of 300 is treated as 100, so the redraw blends black at alpha 100: each 50
    // channel becomes (155*50)/256 = 30.
    skin->MakeKeyTint("Key", 300);
    skin->RedrawButtons("Key", false);
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), Blend(0, 0x323232, 100));
    // The pixel has one channel of 51, just above 50, and is left as it was.
    EXPECT_EQ(SurfaceAt(*skin, 21, 21), 0x333232u) << "a channel above 50 is not tinted";
    skin->SetVisible("Key", false);
    skin->SetColour("Key", 0xFF0000, 128, true);
    // At alpha 128 the red channel becomes (128*255 + 127*50)/256 = 152, even though the element
    // was hidden just before.
    EXPECT_EQ(SurfaceAt(*skin, 22, 22), Blend(0xFF0000, 0x323232, 128)) << "drawn even when hidden";
}

TEST_F(ColourTest, KeyTintTintsItsCompanionToo)
{
    SkinDraft draft = StandardSkin();
    draft.elements = {"Enter,100,20,20,10", "Enter2,105,30,15,10"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    skin->MakeKeyTint("Enter", 100);
    // Enter2 covers y 30 to 40, below Enter's 20 to 30, so (110,35) lies only in the companion yet
    // is tinted with Enter and reports Enter when clicked.
    skin->LinkCompanion("Enter", "Enter2", false, true, true);
    skin->SetColour("Enter", 0x0000FF, 255, true);
    EXPECT_EQ(SurfaceAt(*skin, 110, 25), Blend(0x0000FF, kNormal, 255));
    EXPECT_EQ(SurfaceAt(*skin, 110, 35), Blend(0x0000FF, kNormal, 255));
    skin->MouseEvent(110, 35, false, true);
    skin->MouseEvent(110, 35, true, true);
    skin->MouseEvent(110, 35, false, true);
    EXPECT_EQ(notices, std::vector<std::string>{"Enter"}) << "the companion area is clickable";
}

TEST_F(ColourTest, UnchangedKeyTintIsNotRedrawn)
{
    SkinDraft draft = StandardSkin();
    draft.elements = {"Key,20,20,5,5"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    skin->MakeKeyTint("Key", 100);
    skin->SetColour("Key", 0x00FF00, 200, true);
    const core::Colour once = SurfaceAt(*skin, 20, 20);
    // An identical colour and alpha is skipped; blending over the already tinted pixel again would
    // move it further from the original.
    skin->SetColour("Key", 0x00FF00, 200, true);
    EXPECT_EQ(SurfaceAt(*skin, 20, 20), once) << "a second blend would darken it further";
}

TEST_F(ColourTest, ColourBoxFillsItsTextAreaUnlessNoColour)
{
    SkinDraft draft = StandardSkin();
    // The text area starts at (15,12) and is 10 by 6, so the fill covers x 15 to 24 and y 12 to
    // 17; (25,17) and (14,12) lie just outside it.
    draft.elements = {"Box,10,10,30,20,15,12,10,6"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    skin->MakeColourBox("Box");
    skin->SetColour("Box", 0x123456, 255, true);
    EXPECT_EQ(SurfaceAt(*skin, 15, 12), 0x123456u);
    EXPECT_EQ(SurfaceAt(*skin, 24, 17), 0x123456u);
    EXPECT_EQ(SurfaceAt(*skin, 25, 17), kNormal);
    EXPECT_EQ(SurfaceAt(*skin, 14, 12), kNormal);
    skin->SetColour("Box", skin::kNoColour, 255, true);
    EXPECT_EQ(SurfaceAt(*skin, 15, 12), kNormal);
}

TEST_F(ColourTest, GradientCyclesRedBlueGreen)
{
    // The gradient spans 768 = 3*256 pixels and goes red to blue, blue to green, then green back
    // to red. The samples at 255, 510 and 767 sit at the end of each third, and rows 0 and 9
    // match, so every column is a single colour.
    SkinDraft draft = StandardSkin(800, 20);
    draft.elements = {"Grad,0,0,768,10"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    skin->MakeColourBox("Grad");
    skin->SetGradient("Grad", true);
    const std::pair<int, core::Colour> expected[] = {
        {0, core::MakeColour(255, 0, 0)},   {255, core::MakeColour(0, 0, 255)}, {256, core::MakeColour(0, 1, 254)},
        {510, core::MakeColour(0, 255, 0)}, {511, core::MakeColour(1, 254, 0)}, {767, core::MakeColour(253, 0, 2)},
    };
    for (const auto& [x, colour] : expected) {
        EXPECT_EQ(SurfaceAt(*skin, x, 0), colour) << x;
        EXPECT_EQ(SurfaceAt(*skin, x, 9), colour) << x;
    }
    skin->SetColour("Grad", 0x0000FF, 255, true);
    // After SetColour the element shows a plain fill; the gradient is gone.
    EXPECT_EQ(SurfaceAt(*skin, 600, 5), 0x0000FFu) << "a colour ends the gradient";
}

TEST_F(ColourTest, ColourPickerDrawsTheSpectrumAndPicksTheColourUnderTheClick)
{
    SkinDraft draft = StandardSkin(800, 60);
    draft.elements = {"Pick,0,0,768,10", "Round,100,20,31,31"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    skin->MakeColourPicker("Pick", false, false);
    skin->RedrawButtons("Pick", false);
    const std::pair<int, core::Colour> expected[] = {
        {0, core::MakeColour(255, 0, 0)},   {127, core::MakeColour(255, 254, 0)}, {128, core::MakeColour(254, 255, 0)},
        {256, core::MakeColour(0, 255, 2)}, {640, core::MakeColour(255, 5, 255)}, {767, core::MakeColour(255, 4, 0)},
    };
    for (const auto& [x, colour] : expected) {
        EXPECT_EQ(SurfaceAt(*skin, x, 3), colour) << x;
    }
    skin->MouseEvent(300, 5, false, true);
    skin->MouseEvent(300, 5, true, true);
    skin->MouseEvent(300, 5, false, true);
    // The picked colour equals the pixel under the click, and the click is reported once, by name.
    EXPECT_EQ(skin->FindButton("Pick")->PickedColour(), SurfaceAt(*skin, 300, 5));
    EXPECT_EQ(notices, std::vector<std::string>{"Pick"});

    skin->MakeColourPicker("Round", true, false);
    skin->MouseEvent(101, 21, false, true);
    // The round picker is 31 by 31 at (100,20); (101,21) is near its corner and outside the
    // circle, while (115,35) is its centre.
    EXPECT_FALSE(skin->IsMouseOnButton("Round")) << "a corner lies outside the circle";
    skin->MouseEvent(115, 35, false, true);
    EXPECT_TRUE(skin->IsMouseOnButton("Round"));
}

TEST_F(ColourTest, ShowPictureShowsTheFileAndRestoresNormalWhenItIsMissing)
{
    SkinDraft draft = StandardSkin();
    draft.elements = {"Pic,10,10,50,40", "Area,0,0,50,40"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    ASSERT_TRUE(core::WriteBmp24(folder / "red.bmp", Plain(60, 50, 0x0000FF)));
    skin->DefinePictureElement("Pic", "Area");
    skin->ShowPicture("Pic", folder.Path(), "red.bmp");
    EXPECT_EQ(SurfaceAt(*skin, 10, 10), 0x0000FFu);
    // The picture is 60 by 50 but Pic is 50 by 40, so only the part within x 10 to 59 and y 10 to
    // 49 is drawn.
    EXPECT_EQ(SurfaceAt(*skin, 59, 49), 0x0000FFu);
    EXPECT_EQ(SurfaceAt(*skin, 60, 49), kNormal);

    ASSERT_TRUE(core::WriteBmp24(folder / "red.bmp", Plain(60, 50, 0x00FF00)));
    skin->ShowPicture("Pic", folder.Path(), "red.bmp");
    // The file changed on disk but the path is the same, so nothing is reloaded and the old blue
    // remains.
    EXPECT_EQ(SurfaceAt(*skin, 10, 10), 0x0000FFu) << "the same path does nothing";

    skin->ShowPicture("Pic", folder.Path(), "missing.bmp");
    // A missing file restores the Normal look over the element.
    EXPECT_EQ(SurfaceAt(*skin, 10, 10), kNormal);
    skin->MouseEvent(20, 20, false, true);
    skin->MouseEvent(20, 20, true, true);
    skin->MouseEvent(20, 20, false, true);
    EXPECT_TRUE(notices.empty()) << "a picture element is never clicked";
}

TEST_F(ColourTest, ShowPictureTakesTheSourceAreaAndKeepsItInsideThePicture)
{
    SkinDraft draft = StandardSkin();
    draft.elements = {"Pic,100,100,20,10", "Area,5,3,20,10"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    core::Bitmap24 picture = *core::Bitmap24::Create(22, 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 22; ++x) {
            // Pixel (x,y) has the colour (x,y,1), so each sampled colour shows which source pixel
            // was drawn.
            picture.SetPixel(x, y, core::MakeColour(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1));
        }
    }
    ASSERT_TRUE(core::WriteBmp24(folder / "grid.bmp", picture));
    skin->DefinePictureElement("Pic", "Area");
    EXPECT_FALSE(skin->FindButton("Area")->Visible());
    skin->ShowPicture("Pic", folder.Path(), "grid.bmp");
    // The source (5, 3)-(25, 13) passes the picture's right and bottom edges: it moves back to end there.
    EXPECT_EQ(SurfaceAt(*skin, 100, 100), core::MakeColour(2, 2, 1));
    EXPECT_EQ(SurfaceAt(*skin, 119, 109), core::MakeColour(21, 11, 1));
}

TEST_F(ColourTest, ReplaceButtonPicturesPaintsNewLooksOnce)
{
    SkinDraft draft = StandardSkin();
    draft.elements = {"Btn,10,10,20,20"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    ASSERT_TRUE(core::WriteBmp24(folder / "n.bmp", Plain(20, 20, 0x0000AA)));
    ASSERT_TRUE(core::WriteBmp24(folder / "o.bmp", Plain(20, 20, 0x0000BB)));
    // The call succeeds even though the third file is missing and the fourth name is empty.
    EXPECT_TRUE(skin->ReplaceButtonPictures("Btn", folder.Path(), "n.bmp", "o.bmp", "missing.bmp", "", false));
    EXPECT_EQ(SurfaceAt(*skin, 15, 15), 0x0000AAu);
    skin->MouseEvent(15, 15, false, true);
    EXPECT_EQ(SurfaceAt(*skin, 15, 15), 0x0000BBu);
    skin->SetEnabled("Btn", false);
    EXPECT_EQ(SurfaceAt(*skin, 15, 15), 0x0000AAu) << "an empty disable file takes the normal one";
    // Repeating the same files returns false; a name that is not an element also returns false.
    EXPECT_FALSE(skin->ReplaceButtonPictures("Btn", folder.Path(), "n.bmp", "o.bmp", "missing.bmp", "", false));
    EXPECT_FALSE(skin->ReplaceButtonPictures("Nothing", folder.Path(), "n.bmp", "", "", "", false));
}

TEST_F(ColourTest, ReplacedPicturesStayWithTheirSkin)
{
    SkinDraft draft = StandardSkin();
    draft.elements = {"Btn,10,10,20,20"};
    std::unique_ptr<TSkin> skin = LoadWith(draft);
    std::unique_ptr<TSkin> twin = LoadWith(draft);
    ASSERT_TRUE(core::WriteBmp24(folder / "n.bmp", Plain(20, 20, 0x0000AA)));
    ASSERT_TRUE(core::WriteBmp24(folder / "o.bmp", Plain(20, 20, 0x0000BB)));
    // Only skin receives the new pictures: twin, loaded from the same draft, keeps the fixture's
    // kOver and kNormal looks, and a skin loaded afterwards starts with kNormal too.
    ASSERT_TRUE(skin->ReplaceButtonPictures("Btn", folder.Path(), "n.bmp", "o.bmp", "", "", false));

    twin->MouseEvent(15, 15, false, true);
    EXPECT_EQ(SurfaceAt(*twin, 15, 15), kOver) << "the other skin of the same pictures keeps its looks";
    twin->MouseEvent(150, 140, false, true);
    EXPECT_EQ(SurfaceAt(*twin, 15, 15), kNormal);
    std::unique_ptr<TSkin> later = LoadWith(draft);
    EXPECT_EQ(SurfaceAt(*later, 15, 15), kNormal) << "a skin loaded afterwards";
}

} // namespace
