/*
 * Tests the 24-bit bitmap operations: creating a blank bitmap, alpha blending two bitmaps, box
 * blurring with an extra centre weight, packing and unpacking three-byte pixels, and halftone
 * stretching from one rectangle to another. Most tests compare the library's output with a slow
 * reference built here straight from the formula: the inline blend expression, NaiveBoxBlur and
 * NaiveHalftone. A few hand-worked values then pin the rounding. Uniform builds flat test pictures
 * and Channel reads raw stored bytes. Both blend and blur change their first bitmap in place, so
 * each case works on a copy.
 */
#include "picture_fixtures.h"

#include "core/picture_ops.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using core::Bitmap24;
using core::Colour;
using core::MakeColour;
using core::PixelRect;

// Sets every pixel to one colour. Width and height must be positive, because the optional from
// CreateBitmap24 is dereferenced unchecked and the test below shows that zero or negative sizes
// give none.
Bitmap24 Uniform(int width, int height, Colour colour)
{
    Bitmap24 bitmap = *core::CreateBitmap24(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.SetPixel(x, y, colour);
        }
    }
    return bitmap;
}

// Reads stored byte c of pixel x, where each pixel takes three bytes of the row. NaiveHalftone
// shows that byte 2 matches MakeColour's first argument and byte 0 its last.
std::uint8_t Channel(const Bitmap24& bitmap, int x, int y, int c)
{
    return bitmap.Row(y)[3 * x + c];
}

TEST(CreateBitmap24, GivesABlankPictureOrNone)
{
    const std::optional<Bitmap24> bitmap = core::CreateBitmap24(5, 3);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->Width(), 5);
    EXPECT_EQ(bitmap->Height(), 3);
    // A fresh bitmap is all zero bytes, so it equals a Uniform picture of colour 0.
    EXPECT_EQ(*bitmap, Uniform(5, 3, 0));
    // A zero or negative size on either side gives no bitmap.
    for (const auto& [w, h] : {std::pair{0, 3}, {5, 0}, {-1, 3}, {5, -2}}) {
        EXPECT_FALSE(core::CreateBitmap24(w, h).has_value()) << w << "x" << h;
    }
}

// ---------------------------------------------------------------------------------------------------

TEST(BlendBitmaps, FollowsTheFormulaForEveryAlpha)
{
    const Bitmap24 first = fixtures::RandomBitmap(7, 5, 1);
    const Bitmap24 second = fixtures::RandomBitmap(7, 5, 2);
    // The alphas run past both ends to test clamping. At or below 0 the result is the second
    // picture, and above 255 it is the first. Alpha 255 still lets 1/256 of the second picture
    // through.
    for (int alpha : {-5, 0, 1, 64, 127, 128, 200, 255, 256, 1000}) {
        SCOPED_TRACE(alpha);
        Bitmap24 blended = first;
        ASSERT_TRUE(core::BlendBitmaps(blended, second, alpha));
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const int a = Channel(first, x, y, c);
                    const int b = Channel(second, x, y, c);
                    // Integer division rounds down. For example, alpha 64, a=200, b=100 gives
                    // (12800+19200)/256 = 125, the value the known-values case expects.
                    const int expected = alpha <= 0 ? b : alpha > 255 ? a : (alpha * a + (256 - alpha) * b) / 256;
                    ASSERT_EQ(Channel(blended, x, y, c), expected) << x << "," << y << "," << c;
                }
            }
        }
    }
}

TEST(BlendBitmaps, KnownValues)
{
    struct BlendCase
    {
        int alpha;
        Colour first;
        Colour second;
        Colour expected;
    };
    // Worked checks: alpha 128 on 101 and 100 gives 201/2 = 100.5, which rounds down to 100. Alpha
    // 64 on 0 and 255 gives 192*255/256 = 191.25, so 191. Alpha 255 on 255 and 0 gives 65025/256 =
    // 254.
    const std::vector<BlendCase> cases = {
        {128, MakeColour(200, 101, 0), MakeColour(100, 100, 255), MakeColour(150, 100, 127)}, // mean, rounded down
        {0, MakeColour(200, 101, 0), MakeColour(100, 100, 255), MakeColour(100, 100, 255)},
        {256, MakeColour(200, 101, 0), MakeColour(100, 100, 255), MakeColour(200, 101, 0)},
        {64, MakeColour(200, 0, 255), MakeColour(100, 255, 255), MakeColour(125, 191, 255)},
        {255, MakeColour(255, 0, 0), MakeColour(0, 255, 0), MakeColour(254, 0, 0)},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.alpha);
        Bitmap24 first = Uniform(3, 2, c.first);
        ASSERT_TRUE(core::BlendBitmaps(first, Uniform(3, 2, c.second), c.alpha));
        EXPECT_EQ(first, Uniform(3, 2, c.expected));
    }
}

TEST(BlendBitmaps, RefusesDifferentSizesAndChangesNothing)
{
    const Bitmap24 original = fixtures::RandomBitmap(4, 4, 3);
    // Alphas 0 and 300 would otherwise copy one input whole, so they show that a size mismatch is
    // refused whatever the alpha is.
    for (const auto& [w, h] : {std::pair{4, 5}, {5, 4}, {3, 3}}) {
        for (int alpha : {0, 128, 300}) {
            Bitmap24 first = original;
            EXPECT_FALSE(core::BlendBitmaps(first, fixtures::RandomBitmap(w, h, 4), alpha));
            EXPECT_EQ(first, original);
        }
    }
}

// ---------------------------------------------------------------------------------------------------

// The formula taken literally, one pixel at a time.
Bitmap24 NaiveBoxBlur(const Bitmap24& old, int radius, int weight)
{
    // The reads come from old while the writes go to out, so every output pixel sees only original
    // neighbours.
    Bitmap24 out = old;
    for (int y = 0; y < old.Height(); ++y) {
        for (int x = 0; x < old.Width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                long long sum = 0;
                long long count = 0;
                // The window is clipped to the picture, so count is 4 at a corner and 9 inside for
                // radius 1. The test calls this only with positive radii, so the pixel itself
                // always makes count at least 1.
                for (int v = std::max(0, y - radius); v <= std::min(old.Height() - 1, y + radius); ++v) {
                    for (int u = std::max(0, x - radius); u <= std::min(old.Width() - 1, x + radius); ++u) {
                        sum += Channel(old, u, v, c);
                        ++count;
                    }
                }
                // The centre pixel is already in sum, so weight adds extra centre emphasis. For
                // example, radius 2 and weight 3 inside the picture divide by 3+25 = 28. The
                // result rounds down.
                out.Row(y)[3 * x + c] = static_cast<std::uint8_t>(
                    (static_cast<long long>(weight) * Channel(old, x, y, c) + sum) / (weight + count));
            }
        }
    }
    return out;
}

TEST(BoxBlur, MatchesTheFormulaWithEdgesClipped)
{
    struct BlurCase
    {
        int width;
        int height;
        int radius;
        int weight;
    };
    // The 1x1, single-row and single-column pictures, and radius 25 on 30x20, give windows that
    // cover the whole picture in one or both directions.
    const std::vector<BlurCase> cases = {
        {9, 7, 1, 0}, {9, 7, 2, 3}, {9, 7, 4, 100}, {1, 1, 3, 0}, {1, 12, 2, 1}, {12, 1, 5, 0}, {30, 20, 25, 2},
    };
    for (const BlurCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " r" << c.radius << " w" << c.weight);
        const Bitmap24 original = fixtures::RandomBitmap(c.width, c.height, 7);
        Bitmap24 blurred = original;
        core::BoxBlur(blurred, c.radius, c.weight);
        EXPECT_EQ(blurred, NaiveBoxBlur(original, c.radius, c.weight));
    }
}

TEST(BoxBlur, KnownValuesAtTheEdges)
{
    // One white pixel in a corner of a black 3x3 picture, radius 1, weight 0: the corner's square holds 4
    // pixels, an edge's 6, the centre's 9.
    Bitmap24 bitmap = Uniform(3, 3, 0);
    bitmap.SetPixel(0, 0, 0xFFFFFF);
    core::BoxBlur(bitmap, 1, 0);
    EXPECT_EQ(Channel(bitmap, 0, 0, 0), 255 / 4);
    EXPECT_EQ(Channel(bitmap, 1, 0, 0), 255 / 6);
    // The centre's window holds all 9 pixels, so 255/9 = 28.
    EXPECT_EQ(Channel(bitmap, 1, 1, 1), 255 / 9);
    // The far corner's window leaves out the white pixel.
    EXPECT_EQ(Channel(bitmap, 2, 2, 2), 0);
}

// A flat picture gives sum = count*v, so (w*v + count*v)/(w+count) is exactly v for any radius and
// weight.
TEST(BoxBlur, UniformPicturesStayUnchanged)
{
    const Bitmap24 uniform = Uniform(11, 6, MakeColour(3, 114, 226));
    for (int radius : {1, 2, 25, 40}) {
        for (int weight : {0, 1, 9}) {
            Bitmap24 blurred = uniform;
            core::BoxBlur(blurred, radius, weight);
            EXPECT_EQ(blurred, uniform) << radius << " " << weight;
        }
    }
}

TEST(BoxBlur, RadiusAndWeightLimits)
{
    const Bitmap24 original = fixtures::RandomBitmap(60, 55, 11);
    Bitmap24 clamped = original;
    // A radius above 25 acts as 25. EXPECT_NE checks that the blur did change the picture.
    core::BoxBlur(clamped, 100, 1);
    Bitmap24 at25 = original;
    core::BoxBlur(at25, 25, 1);
    EXPECT_EQ(clamped, at25);
    EXPECT_NE(clamped, original);

    // A radius of zero or less leaves the picture as it was.
    for (int radius : {0, -3}) {
        Bitmap24 unchanged = original;
        core::BoxBlur(unchanged, radius, 0);
        EXPECT_EQ(unchanged, original) << radius;
    }

    Bitmap24 negative = original;
    // A negative weight acts like weight 0.
    core::BoxBlur(negative, 2, -7);
    Bitmap24 zero = original;
    core::BoxBlur(zero, 2, 0);
    EXPECT_EQ(negative, zero);
}

// ---------------------------------------------------------------------------------------------------

TEST(Pixel24, ReadsAndWritesThreeBytesLowFirst)
{
    // The fourth byte is there to show that a write stops after three bytes.
    std::uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    // Passing kPixel24Read reads the pixel, least significant byte first.
    EXPECT_EQ(core::Pixel24(bytes, core::kPixel24Read), 0x332211u);
    // Any other value is written as its low three bytes. The top byte 0xAA is dropped, and the
    // 24-bit value is returned.
    EXPECT_EQ(core::Pixel24(bytes, 0xAABBCCDD), 0xBBCCDDu);
    EXPECT_EQ(bytes[0], 0xDD);
    EXPECT_EQ(bytes[1], 0xCC);
    EXPECT_EQ(bytes[2], 0xBB);
    EXPECT_EQ(bytes[3], 0x44); // the fourth byte is not touched
    EXPECT_EQ(core::Pixel24(bytes, core::kPixel24Read), 0xBBCCDDu);
}

// ---------------------------------------------------------------------------------------------------

// The average of the covered source area, in floating point, one destination pixel at a time.
Colour NaiveHalftone(const Bitmap24& source, const PixelRect& s, const PixelRect& d, int dx, int dy)
{
    // Each destination pixel covers scale source pixels. Destination column dx spans source
    // [dx*scaleX, (dx+1)*scaleX).
    const double scaleX = static_cast<double>(s.Width()) / d.Width();
    const double scaleY = static_cast<double>(s.Height()) / d.Height();
    const double x0 = dx * scaleX;
    const double x1 = (dx + 1) * scaleX;
    const double y0 = dy * scaleY;
    const double y1 = (dy + 1) * scaleY;
    double sums[3] = {};
    // The scan starts at the floor of the span, and each source row or column adds its overlap
    // length. The bound on s.Height() and s.Width() keeps floating-point error from reading past
    // the source rectangle.
    for (int v = static_cast<int>(y0); v < s.Height() && v < y1; ++v) {
        const double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
        for (int u = static_cast<int>(x0); u < s.Width() && u < x1; ++u) {
            const double wx = std::min<double>(u + 1, x1) - std::max<double>(u, x0);
            for (int c = 0; c < 3; ++c) {
                sums[c] += wx * wy * Channel(source, s.left + u, s.top + v, c);
            }
        }
    }
    // The overlap weights add up to scaleX*scaleY, so dividing by that gives the mean. std::lround
    // rounds halves away from zero.
    const double area = scaleX * scaleY;
    auto channel = [&](int c) { return static_cast<std::uint8_t>(std::lround(sums[c] / area)); };
    return MakeColour(channel(2), channel(1), channel(0));
}

TEST(StretchHalftone, AveragesTheCoveredArea)
{
    struct StretchCase
    {
        PixelRect source;
        PixelRect destination;
    };
    // A PixelRect is left, top, right, bottom, with right and bottom excluded, as the inside test
    // below uses them.
    const std::vector<StretchCase> cases = {
        {{0, 0, 8, 6}, {0, 0, 8, 6}},   // same size
        {{0, 0, 8, 6}, {0, 0, 4, 3}},   // half
        {{0, 0, 9, 7}, {0, 0, 4, 3}},   // uneven shrink
        {{2, 1, 5, 4}, {0, 0, 8, 7}},   // enlarge a part
        {{0, 0, 3, 3}, {1, 1, 9, 3}},   // wider, flatter
        {{1, 2, 10, 8}, {3, 0, 7, 10}}, // narrower, taller
    };
    const Bitmap24 source = fixtures::RandomBitmap(10, 8, 5);
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source.Width() << "x" << c.source.Height() << " to "
                                          << c.destination.Width() << "x" << c.destination.Height());
        // The marker colour must survive outside the destination rectangle, which shows that
        // nothing is written there.
        Bitmap24 destination = Uniform(10, 10, MakeColour(1, 2, 3));
        ASSERT_TRUE(core::StretchHalftone(destination, c.destination, source, c.source));
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= c.destination.left && x < c.destination.right && y >= c.destination.top &&
                                    y < c.destination.bottom;
                const Colour expected = inside ? NaiveHalftone(source, c.source, c.destination, x - c.destination.left,
                                                               y - c.destination.top)
                                               : MakeColour(1, 2, 3);
                // The test uses exact equality, so the library's rounding must match lround of the
                // exact mean.
                ASSERT_EQ(destination.PixelAt(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(StretchHalftone, KnownValues)
{
    // Three source pixels onto two: each destination pixel covers one and a half source pixels.
    Bitmap24 source = *core::CreateBitmap24(3, 1);
    source.SetPixel(0, 0, MakeColour(0, 0, 0));
    source.SetPixel(1, 0, MakeColour(90, 90, 90));
    source.SetPixel(2, 0, MakeColour(180, 180, 180));
    Bitmap24 destination = *core::CreateBitmap24(2, 1);
    ASSERT_TRUE(core::StretchHalftone(destination, {0, 0, 2, 1}, source, {0, 0, 3, 1}));
    // The span is 1.5. The first pixel gets 0*1 + 90*0.5 = 45, and 45/1.5 = 30. The second gets
    // 90*0.5 + 180*1 = 225, and 225/1.5 = 150.
    EXPECT_EQ(destination.PixelAt(0, 0), MakeColour(30, 30, 30));
    EXPECT_EQ(destination.PixelAt(1, 0), MakeColour(150, 150, 150));

    // A 2x2 block onto one pixel: the mean, rounded to nearest.
    Bitmap24 block = *core::CreateBitmap24(2, 2);
    block.SetPixel(0, 0, MakeColour(0, 10, 255));
    block.SetPixel(1, 0, MakeColour(1, 10, 255));
    block.SetPixel(0, 1, MakeColour(0, 11, 254));
    block.SetPixel(1, 1, MakeColour(1, 10, 254));
    Bitmap24 one = *core::CreateBitmap24(1, 1);
    ASSERT_TRUE(core::StretchHalftone(one, {0, 0, 1, 1}, block, {0, 0, 2, 2}));
    EXPECT_EQ(one.PixelAt(0, 0), MakeColour(1, 10, 255)); // 0.5 -> 1, 10.25 -> 10, 254.5 -> 255
}

TEST(StretchHalftone, ClipsTheDestinationAndRefusesBadRectangles)
{
    const Bitmap24 source = fixtures::RandomBitmap(6, 6, 8);
    Bitmap24 whole = *core::CreateBitmap24(12, 12);
    ASSERT_TRUE(core::StretchHalftone(whole, {0, 0, 12, 12}, source, {0, 0, 6, 6}));
    // The same stretch placed half outside a smaller picture gives the overlapping part of the whole.
    Bitmap24 clipped = *core::CreateBitmap24(6, 6);
    // Here the destination rectangle sticks out past the top-left of the 6x6 picture. Only the
    // bottom-right quarter of the 12x12 stretch lands, which is whole offset by 6.
    ASSERT_TRUE(core::StretchHalftone(clipped, {-6, -6, 6, 6}, source, {0, 0, 6, 6}));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            ASSERT_EQ(clipped.PixelAt(x, y), whole.PixelAt(x + 6, y + 6));
        }
    }

    // The refused pairs are: zero-width source, zero-height destination, reversed source, source
    // past the right edge, negative source left, and source past the bottom. A destination partly
    // outside is clipped, but the source must lie inside its picture.
    const std::vector<std::pair<PixelRect, PixelRect>> refused = {
        {{0, 0, 0, 4}, {0, 0, 4, 4}}, {{0, 0, 4, 4}, {0, 0, 4, 0}},  {{3, 0, 1, 4}, {0, 0, 4, 4}},
        {{0, 0, 7, 4}, {0, 0, 4, 4}}, {{-1, 0, 4, 4}, {0, 0, 4, 4}}, {{0, 2, 4, 7}, {0, 0, 4, 4}},
    };
    for (const auto& [from, to] : refused) {
        Bitmap24 destination = *core::CreateBitmap24(6, 6);
        EXPECT_FALSE(core::StretchHalftone(destination, to, source, from));
        // A refused call leaves the destination blank.
        EXPECT_EQ(destination, *core::CreateBitmap24(6, 6));
    }
}

TEST(StretchHalftone, SourceAndDestinationMayOverlap)
{
    const Bitmap24 original = fixtures::RandomBitmap(12, 12, 9);
    Bitmap24 separate = original;
    const Bitmap24 source = original;
    ASSERT_TRUE(core::StretchHalftone(separate, {2, 2, 12, 12}, source, {0, 0, 6, 6}));
    Bitmap24 same = original;
    // With one bitmap as both source and destination, the result must still equal stretching from
    // an untouched copy. Writes must not feed into later reads of overlapping source pixels.
    ASSERT_TRUE(core::StretchHalftone(same, {2, 2, 12, 12}, same, {0, 0, 6, 6}));
    EXPECT_EQ(same, separate);
}

} // namespace
