#include "skin_fixtures.h"

#include "skin/shared_row_picture.h"

#include <gtest/gtest.h>

namespace {

using skin::SharedRowPicture;
using skin_fixtures::Plain;

// Rows 0 and 2 of one colour, row 1 of another, with a pixel that tells the columns apart.
core::Bitmap24 Striped(core::Colour outer, core::Colour middle)
{
    core::Bitmap24 bitmap = Plain(5, 3, outer);
    for (int x = 0; x < 5; ++x) {
        bitmap.SetPixel(x, 1, middle);
    }
    bitmap.SetPixel(4, 0, 0x123456);
    bitmap.SetPixel(4, 2, 0x123456);
    return bitmap;
}

TEST(SharedRowPicture, KeepsEveryPixelAndEachDistinctRowOnce)
{
    const core::Bitmap24 source = Striped(0x102030, 0x405060);
    const SharedRowPicture picture(source);
    const SharedRowPicture other(Striped(0x102030, 0x708090));

    EXPECT_EQ(picture.ToBitmap(), source);
    EXPECT_EQ(picture.PixelAt(4, 2), 0x123456u);
    EXPECT_EQ(picture.PixelAt(5, 0), 0u) << "outside the picture";
    EXPECT_EQ(picture.Row(0), picture.Row(2)) << "equal rows of one picture";
    EXPECT_EQ(picture.Row(0), other.Row(0)) << "equal rows of two pictures";
    EXPECT_NE(picture.Row(1), other.Row(1));
    EXPECT_EQ(other.PixelAt(2, 1), 0x708090u);
}

TEST(SharedRowPicture, WritingARowChangesOnlyThatPicture)
{
    SharedRowPicture picture(Striped(0x102030, 0x405060));
    const SharedRowPicture other(Striped(0x102030, 0x405060));

    picture.MutableRow(0)[0] = 0xEE; // blue
    EXPECT_EQ(picture.PixelAt(0, 0), 0xEE2030u);
    EXPECT_EQ(picture.PixelAt(0, 2), 0x102030u) << "the equal row of the same picture";
    EXPECT_EQ(other.PixelAt(0, 0), 0x102030u);

    // A copy shares the written row until either writes it again.
    const SharedRowPicture copy = picture;
    picture.MutableRow(0)[0] = 0xDD;
    EXPECT_EQ(copy.PixelAt(0, 0), 0xEE2030u);
    EXPECT_EQ(picture.PixelAt(0, 0), 0xDD2030u);

    // A new picture finds no row that was written after it was shared.
    const SharedRowPicture later(Striped(0x102030, 0x405060));
    EXPECT_EQ(later.PixelAt(0, 0), 0x102030u);
}

} // namespace
