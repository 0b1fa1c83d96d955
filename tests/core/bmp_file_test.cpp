/*
 * Tests the BMP reader and writer from several sides. Files that ImageMagick writes in each
 * variant are decoded pixel for pixel against its own decode. Hand-built run-length and bit-field
 * files are checked against known indices and colours. Lying headers, damaged and truncated copies
 * and the public bmpsuite files must be refused with a reason or decoded without fault. Further
 * tests cover the transparent-colour mask scan and the 24-bit writer's round trip. BmpRecipe and
 * BuildBmp from the fixtures build the hand-made files, and tests that depend on convert or the
 * suite data skip themselves or drop those checks when these are absent.
 */
#include "picture_fixtures.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/crafted_pictures.h"

#include "core/bmp_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <gtest/gtest.h>
#include <random>

namespace {

namespace fs = std::filesystem;

using core::BmpCompression;
using core::BmpFile;
using core::Colour;
using core::MakeColour;
using fixtures::BmpRecipe;
using fixtures::BuildBmp;

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0x000000;
constexpr int kSourceWidth = 37; // odd, so rows of every bit count need padding
constexpr int kSourceHeight = 23;

// The picture of a BMP file in the normal orientation: every pixel's colour through PixelColour.
std::vector<Colour> Colours(const BmpFile& bmp)
{
    // Rows run top to bottom and each row left to right, so pixel (x, y) sits at index
    // y*Width()+x, the order used by the expectation lists.
    std::vector<Colour> colours;
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            colours.push_back(bmp.PixelColour(x, y));
        }
    }
    return colours;
}

// Turns a bottom-up, uncompressed BMP into the same picture stored top-down.
std::vector<std::uint8_t> FlipToTopDown(std::vector<std::uint8_t> file)
{
    // Standard BMP header offsets: 10 holds the pixel data offset, 18 and 22 the width and height,
    // and 28 the bit count.
    const core::Bytes bytes(file);
    const std::uint32_t offset = core::ReadU32(bytes, 10);
    const auto width = static_cast<std::int32_t>(core::ReadU32(bytes, 18));
    const auto height = static_cast<std::int32_t>(core::ReadU32(bytes, 22));
    const int bits = core::ReadU16(bytes, 28);
    // Rows are padded to whole 32-bit words: for width 37 at 24 bits, (37*24+31)/32*4 = 112 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> flipped = file;
    // Row r of the bottom-up file lands at height-1-r, reversing the row order. This holds only
    // for uncompressed data, where every row has the same stride.
    for (int row = 0; row < height; ++row) {
        std::copy_n(file.begin() + offset + static_cast<std::ptrdiff_t>(row * stride), stride,
                    flipped.begin() + offset + static_cast<std::ptrdiff_t>((height - 1 - row) * stride));
    }
    // A negative height marks a top-down file, so the flipped rows still describe the same
    // picture.
    core::WriteU32(core::MutableBytes(flipped), 22, static_cast<std::uint32_t>(-height));
    return flipped;
}

// ---------------------------------------------------------------------------------------------------
// Every variant ImageMagick writes, decoded pixel for pixel as ImageMagick decodes it.

struct Variant
{
    const char* name;
    // The convert arguments that follow the source file. The last word is the output format, and
    // SetUp appends the target path to it.
    const char* convertArgs;
    int bits;
    BmpCompression compression;
    bool topDown; // stored again top-down after writing
};

// Names the parameter in gtest output.
void PrintTo(const Variant& variant, std::ostream* out)
{
    *out << variant.name;
}

class BmpVariantTest : public ::testing::TestWithParam<Variant>
{
protected:
    // Makes a 37x23 plasma picture with a fixed seed, so every run sees the same source, and
    // writes it with the variant's arguments. Both the written path (for the reference decode) and
    // the bytes are kept, and the bytes are flipped when the variant is top-down.
    void SetUp() override
    {
        if (!fixtures::HaveProgram("convert")) {
            GTEST_SKIP() << "ImageMagick convert is not installed";
        }
        const Variant& variant = GetParam();
        const fs::path source = scratch_ / "source.ppm";
        ASSERT_TRUE(
            fixtures::RunsCleanly("convert", {"-size", "37x23", "-seed", "7", "plasma:fractal", source.string()}));
        const fs::path written = scratch_ / "written.bmp";
        std::vector<std::string> arguments = fixtures::Words(variant.convertArgs);
        arguments.insert(arguments.begin(), source.string());
        // The last word becomes, for example, BMP3:path, which forces that output format.
        arguments.back() += ":" + written.string();
        ASSERT_TRUE(fixtures::RunsCleanly("convert", arguments));
        written_ = written;
        file_ = fixtures::ReadBytes(written);
        if (variant.topDown) {
            file_ = FlipToTopDown(file_);
        }
    }

    fixtures::ScratchFolder scratch_;
    fs::path written_;
    std::vector<std::uint8_t> file_;
};

// Checks the header facts first, then every pixel both through ToBitmap24 and through PixelColour,
// against the reference decode of the file as written.
TEST_P(BmpVariantTest, DecodesAsTheReferenceDecoderDoes)
{
    const Variant& variant = GetParam();
    // Stored top-down or not, the picture is the one ImageMagick wrote.
    const std::optional<core::Bitmap24> reference =
        fixtures::ReferenceDecode(written_, scratch_.Path(), kSourceWidth, kSourceHeight);
    ASSERT_TRUE(reference.has_value());
    std::string why;
    const std::optional<BmpFile> bmp = BmpFile::Parse(file_, &why);
    ASSERT_TRUE(bmp.has_value()) << why;
    EXPECT_EQ(bmp->Width(), kSourceWidth);
    EXPECT_EQ(bmp->Height(), kSourceHeight);
    EXPECT_EQ(bmp->BitsPerPixel(), variant.bits);
    EXPECT_EQ(bmp->Compression(), variant.compression);
    EXPECT_EQ(bmp->IsTopDown(), variant.topDown);
    const std::optional<core::Bitmap24> picture = bmp->ToBitmap24();
    ASSERT_TRUE(picture.has_value());
    for (int y = 0; y < kSourceHeight; ++y) {
        for (int x = 0; x < kSourceWidth; ++x) {
            ASSERT_EQ(picture->PixelAt(x, y), reference->PixelAt(x, y)) << "at " << x << "," << y;
            ASSERT_EQ(bmp->PixelColour(x, y), reference->PixelAt(x, y)) << "at " << x << "," << y;
        }
    }
}

TEST_P(BmpVariantTest, TruncatedCopiesAreRefusedOrLoseNothing)
{
    // A copy may lack only what carries no pixel (last row's padding, end codes, run-length pixels past
    // the right edge); any other cut is refused.
    const std::optional<BmpFile> whole = BmpFile::Parse(file_);
    ASSERT_TRUE(whole.has_value());
    const std::optional<core::Bitmap24> picture = whole->ToBitmap24();
    // Every prefix length from 0 to size-1 is tried. A prefix that parses must give the very same
    // picture, and one that is refused must carry a reason.
    int refused = 0;
    for (std::size_t length = 0; length < file_.size(); ++length) {
        const std::vector<std::uint8_t> cut(file_.begin(), file_.begin() + static_cast<std::ptrdiff_t>(length));
        std::string why;
        const std::optional<BmpFile> bmp = BmpFile::Parse(cut, &why);
        if (bmp) {
            ASSERT_EQ(bmp->ToBitmap24(), picture) << "length " << length;
        } else {
            ASSERT_FALSE(why.empty());
            ++refused;
        }
    }
    // At most eight prefixes may parse.
    EXPECT_GE(refused, static_cast<int>(file_.size()) - 8);
}

// Each variant's bits and compression are what the reader must report for the file convert wrote.
// Top-down variants reuse the same arguments and are flipped in SetUp.
INSTANTIATE_TEST_SUITE_P(
    ImageMagick, BmpVariantTest,
    ::testing::Values(
        Variant{"pal1", "-type palette -colors 2 -compress none BMP3", 1, BmpCompression::None, false},
        Variant{"pal1_top_down", "-type palette -colors 2 -compress none BMP3", 1, BmpCompression::None, true},
        Variant{"pal4", "-colors 16 -compress none BMP3", 4, BmpCompression::None, false},
        Variant{"pal8", "-colors 200 -compress none BMP3", 8, BmpCompression::None, false},
        Variant{"pal8_top_down", "-colors 200 -compress none BMP3", 8, BmpCompression::None, true},
        Variant{"pal8_grey", "-colorspace gray -colors 60 -compress none BMP3", 8, BmpCompression::None, false},
        Variant{"rle8", "-colors 200 -compress RLE BMP3", 8, BmpCompression::Rle8, false},
        Variant{"rle8_16_colours", "-colors 16 -compress RLE BMP3", 8, BmpCompression::Rle8, false},
        Variant{"rgb555", "-define bmp:subtype=RGB555 BMP", 16, BmpCompression::BitFields, false},
        Variant{"rgb565", "-define bmp:subtype=RGB565 BMP", 16, BmpCompression::BitFields, false},
        Variant{"rgb565_top_down", "-define bmp:subtype=RGB565 BMP", 16, BmpCompression::BitFields, true},
        Variant{"argb1555", "-alpha set -define bmp:subtype=ARGB1555 BMP", 16, BmpCompression::BitFields, false},
        Variant{"rgb24", "BMP3", 24, BmpCompression::None, false},
        Variant{"rgb24_top_down", "BMP3", 24, BmpCompression::None, true},
        Variant{"rgb24_v5_header", "BMP", 24, BmpCompression::None, false},
        Variant{"argb32", "-alpha set BMP", 32, BmpCompression::BitFields, false},
        Variant{"argb32_top_down", "-alpha set BMP", 32, BmpCompression::BitFields, true},
        Variant{"os2_rgb24", "BMP2", 24, BmpCompression::None, false},
        Variant{"os2_pal4", "-colors 16 BMP2", 4, BmpCompression::None, false},
        Variant{"os2_pal8", "-colors 100 BMP2", 8, BmpCompression::None, false}),
    [](const ::testing::TestParamInfo<Variant>& tested) { return std::string(tested.param.name); });

// ---------------------------------------------------------------------------------------------------
// Run-length data, case by case (rows are stored bottom-up; expectations are top-down indices).

struct RleCase
{
    const char* name;
    // 8 selects RLE8 and 4 selects RLE4 in the built file.
    std::uint16_t bits;
    int width;
    int height;
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> expected; // empty: refused
};

// Entry i is grey 16*i in every channel, so index 3 is (48, 48, 48).
std::vector<Colour> GreyRamp(int count)
{
    std::vector<Colour> palette;
    for (int i = 0; i < count; ++i) {
        palette.push_back(MakeColour(static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(i * 16),
                                     static_cast<std::uint8_t>(i * 16)));
    }
    return palette;
}

TEST(BmpRunLength, DecodesEachCodeAndRefusesShortData)
{
    // Rows are decoded bottom-up. In the first case, 3,5 writes three pixels of 5 and 1,6 one
    // pixel of 6 on the bottom row; 0,0 ends the line, 4,7 fills the top row with 7, and 0,1 ends
    // the picture, giving top-down 7,7,7,7,5,5,5,6. In the delta case, 0,2,2,1 moves right 2 and
    // up one row, so 2,8 puts two 8s at x = 2..3 of the top row.
    const std::vector<RleCase> cases = {
        {"encoded runs", 8, 4, 2, {3, 5, 1, 6, 0, 0, 4, 7, 0, 1}, {7, 7, 7, 7, 5, 5, 5, 6}},
        {"absolute run padded to a word",
         8,
         4,
         2,
         {0, 3, 1, 2, 3, 0, 1, 9, 0, 0, 0, 4, 4, 3, 2, 1, 0, 1},
         {4, 3, 2, 1, 1, 2, 3, 9}},
        {"delta skips pixels", 8, 4, 2, {0, 2, 2, 1, 2, 8, 0, 1}, {0, 0, 8, 8, 0, 0, 0, 0}},
        {"early end leaves index 0", 8, 4, 2, {2, 5, 0, 1}, {0, 0, 0, 0, 5, 5, 0, 0}},
        {"run past the right edge is clipped", 8, 4, 2, {6, 5, 0, 0, 1, 7, 0, 1}, {7, 0, 0, 0, 5, 5, 5, 5}},
        {"absolute run past the right edge is clipped", 8, 2, 1, {0, 3, 1, 2, 3, 0, 0, 1}, {1, 2}},
        {"missing end code after the last pixel", 8, 4, 2, {4, 1, 0, 0, 4, 2}, {2, 2, 2, 2, 1, 1, 1, 1}},
        {"delta below the picture ends it", 8, 4, 2, {4, 1, 0, 2, 0, 5}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"data ends inside the picture", 8, 4, 2, {4, 1, 0, 0, 2, 2}, {}},
        {"absolute run cut short", 8, 4, 1, {0, 4, 1, 2}, {}},
        {"delta cut short", 8, 4, 1, {0, 2, 1}, {}},
        {"no data at all", 8, 4, 1, {}, {}},
        {"nibble runs alternate", 4, 5, 1, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1}},
        {"odd absolute nibbles without padding", 4, 5, 1, {0, 3, 0x34, 0x50, 2, 0x67, 0, 1}, {3, 4, 5, 6, 7}},
        {"odd absolute nibbles padded to a word",
         4,
         6,
         1,
         {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x60, 0, 1},
         {1, 2, 3, 4, 5, 6}},
        {"nibble delta and end of line", 4, 3, 2, {0, 2, 1, 0, 2, 0xAB, 0, 0, 3, 0xCD, 0, 1}, {12, 13, 12, 0, 10, 11}},
    };
    // Example for the nibble delta case (3 wide, 2 high): 0,2,1,0 moves to x = 1 of the bottom
    // row, 2,0xAB writes 10 and 11, and 0,0 ends the line. Then 3,0xCD writes 12,13,12 on the top
    // row, giving top-down 12,13,12,0,10,11.
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.name);
        BmpRecipe recipe;
        recipe.width = c.width;
        recipe.height = c.height;
        recipe.bits = c.bits;
        // Compression 1 is RLE8 and 2 is RLE4 in a BMP header.
        recipe.compression = c.bits == 8 ? 1 : 2;
        recipe.palette = GreyRamp(16);
        recipe.coloursUsed = 16;
        recipe.pixels = c.data;
        std::string why;
        const std::optional<BmpFile> bmp = BmpFile::Parse(BuildBmp(recipe), &why);
        if (c.expected.empty()) {
            EXPECT_FALSE(bmp.has_value());
            EXPECT_FALSE(why.empty());
            continue;
        }
        ASSERT_TRUE(bmp.has_value()) << why;
        EXPECT_EQ(bmp->Compression(), c.bits == 8 ? BmpCompression::Rle8 : BmpCompression::Rle4);
        std::vector<std::uint32_t> indices;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                indices.push_back(bmp->RawPixel(x, y));
            }
        }
        EXPECT_EQ(indices, c.expected);
        // The first pixel is also checked through the palette, so PixelColour maps the index
        // through the grey ramp.
        EXPECT_EQ(bmp->PixelColour(0, 0), GreyRamp(16)[c.expected[0]]);
    }
}

// ---------------------------------------------------------------------------------------------------
// Hand-made files of formats ImageMagick does not write, with known pixel values.

struct FormatCase
{
    const char* name;
    BmpRecipe recipe;
    std::vector<Colour> expected; // top-down
};

// Writes each 16-bit value low byte first, the little-endian order BMP uses.
std::vector<std::uint8_t> Words16(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

TEST(BmpFormats, DecodesHandMadeFiles)
{
    const Colour red = MakeColour(255, 0, 0);
    const Colour green = MakeColour(0, 255, 0);
    const Colour blue = MakeColour(0, 0, 255);
    // Worked channels: with no masks, 16 bits are 5-5-5, so 0x7C00 is full red, and 0x4210 holds
    // 16 in each 5-bit channel, widened to (16<<3)|(16>>2) = 132. In 5-6-5, 0x0841 holds red 1,
    // green 2 and blue 1, each widened to 8. In 4-4-4-4, the nibbles F, 8 and 4 become 0xFF, 0x88
    // and 0x44. In the 2-bit case, 0b00011011 packs indices 0,1,2,3, and the top two bits of the
    // next byte give index 2.
    const std::vector<FormatCase> cases = {
        {"16-bit without masks is 5-5-5",
         {.width = 5, .height = 1, .bits = 16, .pixels = Words16({0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x4210, 0, 0})},
         {kWhite, red, green, blue, MakeColour(132, 132, 132)}},
        {"5-6-5 masks after a 40-byte header",
         {.width = 4,
          .height = 1,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = Words16({0xF800, 0x07E0, 0x001F, 0x0841})},
         {red, green, blue, MakeColour(8, 8, 8)}},
        {"alpha bit fields after a 40-byte header",
         {.width = 2,
          .height = 1,
          .bits = 32,
          .compression = 6,
          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
          .pixels = {0x11, 0x22, 0x33, 0xFF, 0xFF, 0x00, 0x80, 0x00}},
         {MakeColour(0x11, 0x22, 0x33), MakeColour(0xFF, 0x00, 0x80)}},
        {"32 bits without masks ignore the top byte",
         {.width = 2, .height = 1, .bits = 32, .pixels = {0x30, 0x20, 0x10, 0xAB, 0x01, 0x02, 0x03, 0x00}},
         {MakeColour(0x10, 0x20, 0x30), MakeColour(0x03, 0x02, 0x01)}},
        {"4-4-4-4 channels widen to full scale",
         {.headerSize = 56,
          .width = 2,
          .height = 1,
          .bits = 16,
          .compression = 3,
          .masks = {0x0F00, 0x00F0, 0x000F},
          .pixels = Words16({0xFFFF, 0x0F84})},
         {kWhite, MakeColour(0xFF, 0x88, 0x44)}},
        {"2-bit palette",
         {.width = 5,
          .height = 1,
          .bits = 2,
          .palette = {kBlack, red, green, blue},
          .pixels = {0b00011011, 0b10000000, 0, 0}},
         {kBlack, red, green, blue, green}},
        {"top-down 1-bit rows crossing a byte",
         {.width = 9,
          .height = -2,
          .bits = 1,
          .palette = {kBlack, kWhite},
          .pixels = {0b10000000, 0b10000000, 0, 0, 0b01111111, 0b00000000, 0, 0}},
         {kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite, kBlack, kWhite, kWhite, kWhite,
          kWhite, kWhite, kWhite, kWhite, kBlack}},
        {"index past a short palette reads black",
         {.width = 3, .height = 1, .bits = 8, .coloursUsed = 2, .palette = {red, green}, .pixels = {1, 0, 200, 0}},
         {green, red, kBlack}},
        {"a palette beside a 24-bit picture is ignored",
         {.width = 1, .height = 1, .coloursUsed = 2, .palette = {red, green}, .pixels = {0xFF, 0, 0, 0}},
         {blue}},
        // red 0x3F0 >> 2, green 0x200 >> 2, blue 0x3FF >> 2
        {"10-bit channels keep their top bits",
         {.headerSize = 56,
          .width = 1,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
          .pixels = {0xFF, 0x03, 0x08, 0x3F}},
         {MakeColour(0xFC, 0x80, 0xFF)}},
    };
    // Each case is checked both through PixelColour and through the converted 24-bit picture, so
    // both paths must agree on every format.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<BmpFile> bmp = BmpFile::Parse(BuildBmp(c.recipe), &why);
        ASSERT_TRUE(bmp.has_value()) << why;
        EXPECT_EQ(Colours(*bmp), c.expected);
        const std::optional<core::Bitmap24> picture = bmp->ToBitmap24();
        ASSERT_TRUE(picture.has_value());
        std::vector<Colour> converted;
        for (int y = 0; y < picture->Height(); ++y) {
            for (int x = 0; x < picture->Width(); ++x) {
                converted.push_back(picture->PixelAt(x, y));
            }
        }
        EXPECT_EQ(converted, c.expected);
    }
}

// ---------------------------------------------------------------------------------------------------
// Headers that lie or make no sense are refused without reading past the end or allocating for them.

TEST(BmpHeaders, RefusesBrokenHeaders)
{
    // 24 bytes are two rows of four 3-byte pixels, and 12 bytes a row is already word-aligned.
    const auto valid = [] {
        BmpRecipe recipe;
        recipe.width = 4;
        recipe.height = 2;
        recipe.pixels.assign(24, 0x55);
        return recipe;
    };
    struct HeaderCase
    {
        const char* name;
        std::vector<std::uint8_t> file;
        bool accepted;
    };
    std::vector<HeaderCase> cases;
    // withRecipe changes fields of the valid recipe, and withBytes damages the built bytes; only
    // the untouched valid file is expected to be accepted.
    auto withRecipe = [&](const char* name, auto change, bool accepted = false) {
        BmpRecipe recipe = valid();
        change(recipe);
        cases.push_back({name, BuildBmp(recipe), accepted});
    };
    auto withBytes = [&](const char* name, auto change) {
        std::vector<std::uint8_t> file = BuildBmp(valid());
        change(file);
        cases.push_back({name, file, false});
    };
    withRecipe(
        "the valid file itself", [](BmpRecipe&) {}, true);
    withRecipe("two planes", [](BmpRecipe& s) { s.planes = 2; });
    withRecipe("zero width", [](BmpRecipe& s) { s.width = 0; });
    withRecipe("negative width", [](BmpRecipe& s) { s.width = -4; });
    withRecipe("zero height", [](BmpRecipe& s) { s.height = 0; });
    // The lowest int has no positive counterpart, so it cannot be turned into a top-down row
    // count.
    withRecipe("lowest height", [](BmpRecipe& s) { s.height = INT_MIN; });
    withRecipe("bit count 7", [](BmpRecipe& s) { s.bits = 7; });
    withRecipe("24 bits run-length encoded", [](BmpRecipe& s) { s.compression = 1; });
    withRecipe("JPEG inside", [](BmpRecipe& s) { s.compression = 4; });
    withRecipe("PNG inside", [](BmpRecipe& s) { s.compression = 5; });
    withRecipe("header size 11", [](BmpRecipe& s) { s.headerSize = 11; });
    withRecipe("header size 70", [](BmpRecipe& s) { s.headerSize = 70; });
    // These sizes declare far more pixels than the file holds and must be refused from the header.
    withRecipe("claims 30000 x 30000 pixels", [](BmpRecipe& s) { s.width = s.height = 30000; });
    withRecipe("more pixels than any picture", [](BmpRecipe& s) { s.width = s.height = 1 << 20; });
    // Four bytes, an end of line then an end of picture, declare 4000x4000 at 8 bits, and the file
    // must be refused.
    withRecipe("run-length 4000 x 4000 from four bytes", [](BmpRecipe& s) {
        s.width = s.height = 4000;
        s.bits = 8;
        s.compression = 1;
        s.pixels = {0, 0, 0, 1};
    });
    // Run-length data cannot be stored top-down, so a negative height with compression 1 is
    // refused.
    withRecipe("top-down run-length", [](BmpRecipe& s) {
        s.height = -2;
        s.bits = 8;
        s.compression = 1;
        s.pixels = {0, 1};
    });
    // With compression 3 the masks must be nonzero and contiguous and must fit in the pixel: 0x5
    // has a gap, and 0x1F0000 lies above bit 15.
    const std::vector<std::pair<const char*, std::vector<std::uint32_t>>> badMasks = {
        {"zero colour masks", {0, 0, 0}},
        {"broken colour mask", {0x5, 0x20, 0x40}},
        {"16-bit mask wider than the pixel", {0x1F0000, 0x7E0, 0x1F}},
    };
    for (const auto& bad : badMasks) {
        withRecipe(bad.first, [&bad](BmpRecipe& s) {
            s.bits = 16;
            s.compression = 3;
            s.masks = bad.second;
        });
    }
    // Bit fields with no masks and no pixel bytes given.
    withRecipe("colour masks missing", [](BmpRecipe& s) {
        s.bits = 32;
        s.compression = 3;
        s.pixels.clear();
    });
    // A BMP file starts with the letters BM, and changing the second byte breaks that.
    withBytes("not BM", [](std::vector<std::uint8_t>& f) { f[1] = 'A'; });
    withBytes("only the file header", [](std::vector<std::uint8_t>& f) { f.resize(14); });
    withBytes("header cut off", [](std::vector<std::uint8_t>& f) { f.resize(30); });
    // Offset 10 holds the pixel data offset. These values point past the end, into the header, or
    // near 4 GiB, where adding a length could wrap.
    withBytes("pixel offset past the end",
              [](std::vector<std::uint8_t>& f) { core::WriteU32(core::MutableBytes(f), 10, 5000); });
    withBytes("pixel offset inside the header",
              [](std::vector<std::uint8_t>& f) { core::WriteU32(core::MutableBytes(f), 10, 20); });
    withBytes("pixel offset near 4 GiB",
              [](std::vector<std::uint8_t>& f) { core::WriteU32(core::MutableBytes(f), 10, 0xFFFFFFF0u); });
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<BmpFile> bmp = BmpFile::Parse(c.file, &why);
        EXPECT_EQ(bmp.has_value(), c.accepted) << why;
        // A refusal must come with a reason, and an acceptance with none.
        EXPECT_EQ(why.empty(), c.accepted);
    }
}

TEST(BmpHeaders, SurvivesDamagedBytes)
{
    // Damage a palette file and a run-length file at random places: every copy is refused or decoded,
    // never read past its end (the sanitizer build watches that).
    BmpRecipe palette;
    palette.width = 13;
    palette.height = 7;
    palette.bits = 4;
    palette.palette = GreyRamp(16);
    // 13 pixels at 4 bits are 52 bits, padded to 8 bytes a row.
    palette.pixels.assign(7 * 8, 0x5A);
    BmpRecipe rle;
    rle.width = 13;
    rle.height = 7;
    rle.bits = 8;
    rle.compression = 1;
    rle.palette = GreyRamp(16);
    // Each row is 5 pixels of index 3, an absolute run of 1,2,3,4, two pixels of 9 and an end of
    // line, 11 of its 13 pixels. A final 0,1 ends the picture.
    for (int row = 0; row < 7; ++row) {
        rle.pixels.insert(rle.pixels.end(), {5, 3, 0, 4, 1, 2, 3, 4, 2, 9, 0, 0});
    }
    rle.pixels.insert(rle.pixels.end(), {0, 1});
    // A fixed seed makes the damage the same on every run.
    std::mt19937 random(12345);
    int decoded = 0;
    for (const BmpRecipe* recipe : {&palette, &rle}) {
        const std::vector<std::uint8_t> good = BuildBmp(*recipe);
        for (int round = 0; round < 3000; ++round) {
            std::vector<std::uint8_t> damaged = good;
            // One to four random bytes are overwritten, and one round in four also cuts the file
            // to a random shorter length.
            const int hits = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < hits; ++i) {
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            }
            if (random() % 4 == 0) {
                damaged.resize(random() % damaged.size());
            }
            const std::optional<BmpFile> bmp = BmpFile::Parse(damaged);
            if (bmp) {
                ++decoded;
                const std::optional<core::Bitmap24> picture = bmp->ToBitmap24();
                ASSERT_TRUE(picture.has_value());
                ASSERT_EQ(picture->Width(), bmp->Width());
                // Reads every pixel through PixelColour as well.
                static_cast<void>(Colours(*bmp));
            }
        }
    }
    EXPECT_GT(decoded, 0); // damage to pixel bytes alone still decodes
}

// ---------------------------------------------------------------------------------------------------
// Window-mask scan in the file's own pixel format.

// The pattern: 'T' the transparent colour (white), '#' black, 'n' near-white 0xFCFCFC.
const std::vector<std::string> kMaskPattern = {
    "TTTTTTTT", "T##T####", "#TTTTTT#", "########", "nTnnTTTT",
};

// Stores the pattern in one pixel format (palette formats use the palette white, black, near-white).
std::vector<std::uint8_t> PatternFile(int bits, std::vector<std::uint32_t> masks)
{
    // 0xFC keeps only the top 6 bits of each channel, so in a 5- or 6-bit channel it reduces to
    // all ones, the same as white.
    const Colour nearWhite = 0xFCFCFC;
    BmpRecipe recipe;
    recipe.width = 8;
    recipe.height = static_cast<int>(kMaskPattern.size());
    recipe.bits = static_cast<std::uint16_t>(bits);
    recipe.masks = masks;
    recipe.compression = masks.empty() ? 0 : 3;
    if (bits <= 8) {
        recipe.palette = {kWhite, kBlack, nearWhite};
    }
    // Gives the stored value of a colour: a palette index at 8 bits or fewer, blue-green-red bytes
    // at 24 bits, and for bit fields each channel's top bits shifted into its mask.
    auto encode = [&](Colour c) -> std::uint32_t {
        if (bits <= 8) {
            return c == kWhite ? 0 : c == kBlack ? 1 : 2;
        }
        if (bits == 24) {
            return core::BlueOf(c) | (core::GreenOf(c) << 8) | (core::RedOf(c) << 16);
        }
        std::uint32_t value = 0;
        const std::uint8_t channels[3] = {core::RedOf(c), core::GreenOf(c), core::BlueOf(c)};
        for (int i = 0; i < 3; ++i) {
            const int width = std::popcount(masks[i]);
            // Example: red 0xFC under mask 0xF800 has width 5, so 0xFC >> 3 = 31, shifted left 11
            // to 0xF800.
            value |= (static_cast<std::uint32_t>(channels[i]) >> (8 - width)) << std::countr_zero(masks[i]);
        }
        return value;
    };
    // Eight pixels a row: at 2 bits that is 16 bits, padded to 4 bytes, and at 24 bits it is 24
    // bytes.
    const std::size_t stride = (8 * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    // The last pattern row is written first, because the file is stored bottom-up.
    for (auto row = kMaskPattern.rbegin(); row != kMaskPattern.rend(); ++row) {
        std::vector<std::uint8_t> bytes(stride, 0);
        for (int x = 0; x < 8; ++x) {
            const char p = (*row)[static_cast<std::size_t>(x)];
            const std::uint32_t v = encode(p == 'T' ? kWhite : p == '#' ? kBlack : nearWhite);
            // Below 8 bits, pixels fill each byte from its high bits: at 2 bits, pixel x=1 goes
            // into byte 0 shifted left by 8-2-2 = 4.
            if (bits < 8) {
                bytes[static_cast<std::size_t>(x * bits / 8)] |=
                    static_cast<std::uint8_t>(v << (8 - bits - (x * bits) % 8));
            } else {
                // Wider pixels are written little-endian over bits/8 bytes.
                for (int b = 0; b < bits / 8; ++b) {
                    bytes[static_cast<std::size_t>(x * bits / 8 + b)] = static_cast<std::uint8_t>(v >> (8 * b));
                }
            }
        }
        recipe.pixels.insert(recipe.pixels.end(), bytes.begin(), bytes.end());
    }
    return BuildBmp(recipe);
}

TEST(BmpMask, RunsAreTheSameInEveryPixelFormat)
{
    using core::MaskRun;
    // Near-white stays inside the window in every format but 5-5-5 and 5-6-5, where it reduces to white.
    const std::vector<MaskRun> exact = {{1, 1, 3}, {1, 4, 7}, {2, 0, 1}, {3, 0, 7}, {4, 0, 1}, {4, 2, 4}};
    const std::vector<MaskRun> reduced = {{1, 1, 3}, {1, 4, 7}, {2, 0, 1}, {3, 0, 7}};
    struct MaskCase
    {
        const char* name;
        int bits;
        std::vector<std::uint32_t> masks;
        const std::vector<MaskRun>* expected;
    };
    // The 16-bit cases lose only the runs of the last pattern row, the only row that holds
    // near-white.
    const std::vector<MaskCase> cases = {
        {"2 bits", 2, {}, &exact},
        {"4 bits", 4, {}, &exact},
        {"8 bits", 8, {}, &exact},
        {"5-5-5", 16, {0x7C00, 0x03E0, 0x001F}, &reduced},
        {"5-6-5", 16, {0xF800, 0x07E0, 0x001F}, &reduced},
        {"24 bits", 24, {}, &exact},
        {"32 bits", 32, {0xFF0000, 0x00FF00, 0x0000FF}, &exact},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<BmpFile> bmp = BmpFile::Parse(PatternFile(c.bits, c.masks), &why);
        ASSERT_TRUE(bmp.has_value()) << why;
        // The scan compares pixels against white in each file's own format, so the runs depend on
        // how that format stores near-white.
        EXPECT_EQ(core::ScanMaskRuns(*bmp, kWhite), *c.expected);
    }
}

// A colour matches only when it encodes to the stored value. In 5-6-5, 0xFCFCFC reduces to all
// ones and matches white, while 0xF0F0F0 gives red 11110 and does not. At 24 bits, 0xFFFEFF
// differs from white in green.
TEST(BmpMask, ComparesInTheFilesOwnFormat)
{
    struct MatchCase
    {
        const char* name;
        BmpRecipe recipe;
        Colour colour;
        bool matches;
    };
    // Builds a 1x1 file, padding the pixel bytes to 4, one whole row.
    auto single = [](std::uint16_t bits, std::vector<std::uint8_t> pixel, std::vector<std::uint32_t> masks = {},
                     std::vector<Colour> palette = {}) {
        BmpRecipe recipe;
        recipe.width = 1;
        recipe.height = 1;
        recipe.bits = bits;
        recipe.masks = masks;
        recipe.compression = masks.empty() ? 0 : 3;
        recipe.palette = palette;
        pixel.resize(4, 0);
        recipe.pixels = pixel;
        return recipe;
    };
    const std::vector<MatchCase> cases = {
        {"24-bit white is white", single(24, {0xFF, 0xFF, 0xFF}), kWhite, true},
        {"24-bit white is not almost white", single(24, {0xFF, 0xFF, 0xFF}), 0xFFFEFF, false},
        {"24-bit byte order", single(24, {0x30, 0x20, 0x10}), MakeColour(0x10, 0x20, 0x30), true},
        {"5-6-5 white takes a colour that reduces to it", single(16, {0xFF, 0xFF}, {0xF800, 0x07E0, 0x001F}), 0xFCFCFC,
         true},
        {"5-6-5 white is not light grey", single(16, {0xFF, 0xFF}, {0xF800, 0x07E0, 0x001F}), 0xF0F0F0, false},
        {"5-6-5 pure red", single(16, {0x00, 0xF8}, {0xF800, 0x07E0, 0x001F}), MakeColour(255, 0, 0), true},
        {"5-5-5 white", single(16, {0xFF, 0x7F}), kWhite, true},
        {"5-5-5 ignores the unused top bit", single(16, {0xFF, 0xFF}), kWhite, true},
        {"32-bit with a zero top byte", single(32, {0xFF, 0xFF, 0xFF, 0x00}), kWhite, true},
        {"32-bit with a set top byte never matches", single(32, {0xFF, 0xFF, 0xFF, 0xFF}), kWhite, false},
        {"palette white", single(8, {1}, {}, {kBlack, kWhite}), kWhite, true},
        {"palette near-white", single(8, {1}, {}, {kBlack, 0xFEFEFE}), kWhite, false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<BmpFile> bmp = BmpFile::Parse(BuildBmp(c.recipe), &why);
        ASSERT_TRUE(bmp.has_value()) << why;
        EXPECT_EQ(bmp->PixelMatches(0, 0, c.colour), c.matches);
    }
}

// ---------------------------------------------------------------------------------------------------
// The writer.

TEST(BmpWriter, RoundTripsThroughOurReaderAndImageMagick)
{
    const core::Bitmap24 picture = fixtures::RandomBitmap(kSourceWidth, kSourceHeight, 99);
    const std::vector<std::uint8_t> file = core::EncodeBmp24(picture);
    // A 54-byte header followed by 23 rows of 112 bytes (37 pixels at 3 bytes, padded to a word).
    EXPECT_EQ(file.size(), 54u + 112u * kSourceHeight);
    const std::optional<BmpFile> bmp = BmpFile::Parse(file);
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->BitsPerPixel(), 24);
    EXPECT_FALSE(bmp->IsTopDown());
    EXPECT_EQ(bmp->ToBitmap24(), picture);

    fixtures::ScratchFolder scratch;
    const fs::path path = scratch / "written.bmp";
    // The file on disk must equal the in-memory encoding byte for byte, and the reference decode
    // is checked only when convert is present.
    ASSERT_TRUE(core::WriteBmp24(path, picture));
    EXPECT_EQ(fixtures::ReadBytes(path), file);
    if (fixtures::HaveProgram("convert")) {
        EXPECT_EQ(fixtures::ReferenceDecode(path, scratch.Path(), kSourceWidth, kSourceHeight), picture);
    }
}

TEST(BmpWriter, RefusesWhatItCannotWrite)
{
    fixtures::ScratchFolder scratch;
    // An empty bitmap is refused without leaving a file behind, and a path in a missing folder
    // fails as well.
    EXPECT_FALSE(core::WriteBmp24(scratch / "empty.bmp", core::Bitmap24()));
    EXPECT_FALSE(fs::exists(scratch / "empty.bmp"));
    EXPECT_FALSE(core::WriteBmp24(scratch / "no such folder" / "x.bmp", fixtures::RandomBitmap(2, 2, 1)));
}

// ---------------------------------------------------------------------------------------------------
// The public BMP test suite: good files as ImageMagick decodes them, bad ones refused or survived.

fs::path Suite(const std::string& folder)
{
    // Suite data lives in the folders g (good), b (bad) and q (questionable) under bmpsuite.
    return fixtures::TestData("bmpsuite") / folder;
}

std::vector<fs::path> SuiteFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Suite(folder))) {
        if (entry.path().extension() == ".bmp") {
            files.push_back(entry.path());
        }
    }
    // Directory order is not fixed, so the sort makes the file order the same on every run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(BmpSuite, GoodFilesDecodeAsTheReferenceDecoderDoes)
{
    if (!fs::is_directory(Suite("g"))) {
        GTEST_SKIP() << "no bmpsuite test data";
    }
    const bool haveReference = fixtures::HaveProgram("convert");
    fixtures::ScratchFolder scratch;
    for (const fs::path& file : SuiteFiles("g")) {
        SCOPED_TRACE(file.filename().string());
        std::string why;
        const std::optional<BmpFile> bmp = BmpFile::Read(file, &why);
        ASSERT_TRUE(bmp.has_value()) << why;
        const std::optional<core::Bitmap24> picture = bmp->ToBitmap24();
        ASSERT_TRUE(picture.has_value());
        if (haveReference) {
            // Passes the decoded width and height, since suite files differ in size.
            EXPECT_EQ(picture, fixtures::ReferenceDecode(file, scratch.Path(), bmp->Width(), bmp->Height()));
        }
    }
}

TEST(BmpSuite, BadAndQuestionableFilesAreRefusedOrSurvived)
{
    if (!fs::is_directory(Suite("b"))) {
        GTEST_SKIP() << "no bmpsuite test data";
    }
    // Refused: what cannot be a sound picture, and encodings we do not read (Huffman, embedded JPEG and
    // PNG, 24-bit run-length, 64 bits). Everything else decodes, damaged run-length data included.
    const std::vector<std::string> refused = {"b/badbitcount.bmp", "b/badheadersize.bmp", "b/badplanes.bmp",
                                              "b/badwidth.bmp",    "b/reallybig.bmp",     "b/rletopdown.bmp",
                                              "b/shortfile.bmp",   "q/pal1huffmsb.bmp",   "q/rgb24jpeg.bmp",
                                              "q/rgb24png.bmp",    "q/rgb24rle24.bmp",    "q/rgba64.bmp"};
    for (const char* folder : {"b", "q"}) {
        for (const fs::path& file : SuiteFiles(folder)) {
            const std::string name = std::string(folder) + "/" + file.filename().string();
            SCOPED_TRACE(name);
            std::string why;
            const std::optional<BmpFile> bmp = BmpFile::Read(file, &why);
            // A file must parse exactly when its name is absent from the refused list. Files that
            // parse must also convert and come through the mask scan.
            EXPECT_EQ(bmp.has_value(), std::find(refused.begin(), refused.end(), name) == refused.end()) << why;
            if (bmp) {
                const std::optional<core::Bitmap24> picture = bmp->ToBitmap24();
                ASSERT_TRUE(picture.has_value());
                static_cast<void>(core::ScanMaskRuns(*bmp, kWhite));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Run-length files whose few bytes declare a large picture.

TEST(BmpBudget, RunLengthFilesCostNoMoreThanThePictureBudget)
{
    // Peak allocation is watched from just before parsing. The 8192 case is refused from the
    // header, so it must stay under 256 KiB. The 2048 case needs 2048*2048 = 4 MiB of indices plus
    // 12 MiB for the 24-bit picture, which stays under 24 MiB.
    const struct
    {
        const char* what;
        int size;
        bool readable;
        long long maxBytes;
    } cases[] = {
        // 32 KB declaring 8192 x 8192: refused from the header.
        {"larger than any picture", 8192, false, 256 * 1024},
        // The largest picture allowed: one index byte per pixel, then the 24-bit picture.
        {"the largest picture", 2048, true, 24 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> file = crafted::MakeRunLengthBmp(c.size, c.size);
        std::string why;
        const allocation_counter::PeakWatch watch;
        std::optional<core::Bitmap24> picture;
        if (std::optional<BmpFile> bmp = BmpFile::Parse(std::move(file), &why)) {
            picture = bmp->ToBitmap24();
        }
        // Peaks are checked only where the counter is built in, but readability is checked
        // everywhere.
        if (allocation_counter::kCounting) {
            EXPECT_LT(watch.PeakBytes(), c.maxBytes) << c.what;
        }
        EXPECT_EQ(picture.has_value(), c.readable) << c.what << ": " << why;
        if (picture) {
            // Column 254 of the bottom image row must be grey ramp entry 3, and column 255 of the
            // top row must be 0.
            EXPECT_EQ(picture->PixelAt(254, c.size - 1), GreyRamp(16)[3]);
            EXPECT_EQ(picture->PixelAt(255, 0), 0u);
        } else {
            // The refusal reason is compared word for word.
            EXPECT_EQ(why, "BMP picture is too large");
        }
    }
}

} // namespace
