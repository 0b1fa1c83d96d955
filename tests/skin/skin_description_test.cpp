/*
 * Checks how a BUTTONPOS value becomes an element. ParseElementValue splits the value into a name,
 * flag text and numbers. LayoutElement turns those, with the offsets and the 200 by 150 picture
 * size, into a rectangle, a text area, slants and the ONCE flag, and DescribeElement prints the
 * result. A parameterised table drives the grammar cases, and each case says whether a layout
 * should exist at all. Further tests pin the row-by-row edges of a slanted rectangle and which
 * border pixel of a picture gives a thumb's transparent colour.
 */
#include "skin/skin_description.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using skin::ElementLayout;
using skin::Rect;

// The picture size the layout clips to: a right edge past 199 or a bottom edge past 149 is pulled
// back to it, as the edge cases in the table show, while a negative top is left alone.
constexpr int kNormalWidth = 200;
constexpr int kNormalHeight = 150;

// One row of the grammar table: the value and offsets to lay out, and what the layout must hold
// when created is true; the remaining fields are not checked when it is false.
struct GrammarCase
{
    // Becomes the test's name through the name generator at the end of the instantiation, so each
    // label must be a distinct, valid test name.
    const char* label;
    std::string value;
    int offsetX;
    int offsetY;
    bool created;
    Rect rectangle;
    Rect textArea;
    int slantLeft;
    int slantRight;
    bool once;
};

class GrammarTest : public testing::TestWithParam<GrammarCase>
{
};

TEST_P(GrammarTest, MakesTheElementTheValueDescribes)
{
    const GrammarCase& c = GetParam();
    // The offsets shift the rectangle: Offsets moves 10,20,30,40 by 5 and -3 to {15, 17, 45, 57}.
    const std::optional<ElementLayout> layout =
        skin::LayoutElement(skin::ParseElementValue(c.value), c.offsetX, c.offsetY, kNormalWidth, kNormalHeight);
    // A missing layout ends the case here; the value is streamed so a failure shows which string
    // was refused.
    ASSERT_EQ(layout.has_value(), c.created) << c.value;
    if (!c.created) {
        return;
    }
    EXPECT_EQ(layout->rectangle, c.rectangle);
    // The text area starts as the rectangle. One or two extra numbers are slants: a positive left
    // slant moves its left edge in (10 gives 110), and a negative right slant moves its right edge
    // in (-6 gives 134). Three or four extra numbers give x, y, width and height. Each axis that
    // is zero-sized, missing or outside the rectangle falls back to the rectangle's, and these
    // numbers are not moved by the offsets: y 52 to 68 no longer fits 47 to 67.
    EXPECT_EQ(layout->textArea, c.textArea);
    // A lone slant applies to both sides (10 gives 10,10); the value -32768 in that place leaves
    // both slants at zero.
    EXPECT_EQ(layout->slantLeft, c.slantLeft);
    EXPECT_EQ(layout->slantRight, c.slantRight);
    // once is set only by the exact uppercase ONCE followed by its comma in the flag text.
    EXPECT_EQ(layout->once, c.once);
}

// Exactly kMaxElementText characters, the longest name accepted; NameTooLong adds one more and is
// refused.
const std::string kLongName(skin::kMaxElementText, 'n');

// Rectangle edges are left+width and top+height, so 10,20,30,40 gives {10, 20, 40, 60}. Spaces or
// a tab may precede a number, but a space before a comma stops the parse. A sign before X is read
// as flag text, while Y may be signed. Zero or negative sizes, numbers beyond 32 bits, fewer than
// four numbers, an empty name, no comma, and over-long names or flags give no layout. Trailing
// text after the height is ignored.
INSTANTIATE_TEST_SUITE_P(
    Values, GrammarTest,
    testing::Values(
        GrammarCase{"EmptyFlagsGoOn", "Btn,10,20,30,40", 0, 0, true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, false},
        GrammarCase{
            "SpacesBeforeNumbers", "Btn, 10, 20, 30, 40", 0, 0, true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, false},
        GrammarCase{
            "TabBeforeNumber", "Btn,10,\t20,30,40", 0, 0, true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, false},
        GrammarCase{"SpaceBeforeCommaStops", "Btn,10 ,20,30,40", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{"OnceFlag", "Btn,ONCE,5,5,10,10", 0, 0, true, {5, 5, 15, 15}, {5, 5, 15, 15}, 0, 0, true},
        GrammarCase{"OnceNeedsItsComma", "Btn,ONCE 5,5,10,10", 0, 0, true, {5, 5, 15, 15}, {5, 5, 15, 15}, 0, 0, false},
        GrammarCase{
            "LowerCaseOnceIsNoFlag", "Btn,once,5,5,10,10", 0, 0, true, {5, 5, 15, 15}, {5, 5, 15, 15}, 0, 0, false},
        GrammarCase{
            "MinusBeforeXIsFlagText", "Btn,-5,5,10,10", 0, 0, true, {5, 5, 15, 15}, {5, 5, 15, 15}, 0, 0, false},
        GrammarCase{"PlusBeforeXIsFlagText", "Btn,+5,5,10,10", 0, 0, true, {5, 5, 15, 15}, {5, 5, 15, 15}, 0, 0, false},
        GrammarCase{"NegativeY", "Btn,5,-5,10,20", 0, 0, true, {5, -5, 15, 15}, {5, -5, 15, 15}, 0, 0, false},
        GrammarCase{"SignedY", "Btn,5,+5,10,10", 0, 0, true, {5, 5, 15, 15}, {5, 5, 15, 15}, 0, 0, false},
        GrammarCase{
            "NameWithSpaces", "Caption Title,10,10,50,20", 0, 0, true, {10, 10, 60, 30}, {10, 10, 60, 30}, 0, 0, false},
        GrammarCase{"NoComma", "Btn", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{"EmptyName", ",1,2,3,4", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{"EmptyValue", "", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{"HeightMissing", "Btn,1,2,3", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{"ZeroWidth", "Btn,1,2,0,4", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{"NegativeHeight", "Btn,1,2,3,-4", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{"TrailingTextAfterHeight", "Btn,1,2,3,4x", 0, 0, true, {1, 2, 4, 6}, {1, 2, 4, 6}, 0, 0, false},
        GrammarCase{"NumberBeyond32Bits", "Btn,5,5,99999999999,10", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{
            "ReachesRightEdge", "Btn,190,0,10,10", 0, 0, true, {190, 0, 199, 10}, {190, 0, 199, 10}, 0, 0, false},
        GrammarCase{
            "PassesRightEdge", "Btn,150,0,100,10", 0, 0, true, {150, 0, 199, 10}, {150, 0, 199, 10}, 0, 0, false},
        GrammarCase{
            "EndsBeforeRightEdge", "Btn,150,0,49,10", 0, 0, true, {150, 0, 199, 10}, {150, 0, 199, 10}, 0, 0, false},
        GrammarCase{
            "PassesBottomEdge", "Btn,0,140,10,20", 0, 0, true, {0, 140, 10, 149}, {0, 140, 10, 149}, 0, 0, false},
        GrammarCase{"Offsets", "Btn,10,20,30,40", 5, -3, true, {15, 17, 45, 57}, {15, 17, 45, 57}, 0, 0, false},
        GrammarCase{"SlantBothFromTx",
                    "Key,100,50,40,20,10",
                    0,
                    0,
                    true,
                    {100, 50, 140, 70},
                    {110, 50, 140, 70},
                    10,
                    10,
                    false},
        GrammarCase{"SlantRightNegative",
                    "Key,100,50,40,20,10,-6",
                    0,
                    0,
                    true,
                    {100, 50, 140, 70},
                    {110, 50, 134, 70},
                    10,
                    -6,
                    false},
        GrammarCase{"SlantLeftNegativeKeepsTextLeft",
                    "Key,100,50,40,20,-8,4",
                    0,
                    0,
                    true,
                    {100, 50, 140, 70},
                    {100, 50, 140, 70},
                    -8,
                    4,
                    false},
        GrammarCase{
            "TxNotGiven", "Key,100,50,40,20,-32768", 0, 0, true, {100, 50, 140, 70}, {100, 50, 140, 70}, 0, 0, false},
        GrammarCase{"TextArea",
                    "Key,100,50,40,20,105,52,30,16",
                    0,
                    0,
                    true,
                    {100, 50, 140, 70},
                    {105, 52, 135, 68},
                    0,
                    0,
                    false},
        GrammarCase{"TextAreaOnlyWidth",
                    "Key,100,50,40,20,105,52,30",
                    0,
                    0,
                    true,
                    {100, 50, 140, 70},
                    {105, 50, 135, 70},
                    0,
                    0,
                    false},
        GrammarCase{"TextAreaLeftOutside",
                    "Key,100,50,40,20,90,52,30,16",
                    0,
                    0,
                    true,
                    {100, 50, 140, 70},
                    {100, 52, 140, 68},
                    0,
                    0,
                    false},
        GrammarCase{"TextAreaZeroWidth",
                    "Key,100,50,40,20,105,52,0,16",
                    0,
                    0,
                    true,
                    {100, 50, 140, 70},
                    {100, 52, 140, 68},
                    0,
                    0,
                    false},
        GrammarCase{"TextAreaTooLow",
                    "Key,100,50,40,20,105,60,30,16",
                    0,
                    0,
                    true,
                    {100, 50, 140, 70},
                    {105, 50, 135, 70},
                    0,
                    0,
                    false},
        GrammarCase{"TextAreaIgnoresOffsets",
                    "Key,100,50,40,20,105,52,30,16",
                    5,
                    -3,
                    true,
                    {105, 47, 145, 67},
                    {105, 47, 135, 67},
                    0,
                    0,
                    false},
        GrammarCase{"LongestName", kLongName + ",1,1,5,5", 0, 0, true, {1, 1, 6, 6}, {1, 1, 6, 6}, 0, 0, false},
        GrammarCase{"NameTooLong", kLongName + "n,1,1,5,5", 0, 0, false, {}, {}, 0, 0, false},
        GrammarCase{"FlagsTooLong", "Btn," + std::string(260, 'f') + "1,1,5,5", 0, 0, false, {}, {}, 0, 0, false}),
    [](const testing::TestParamInfo<GrammarCase>& tested) { return std::string(tested.param.label); });

// The name keeps its surrounding spaces, and the flag text runs up to the first number, keeping
// its comma and space. Five numbers are counted; the fifth lands in TextX. The unread text fields
// keep their defaults: kNotGiven for TextY, -1 for width and height.
TEST(ParseElementValue, KeepsNameFlagsAndCountOfNumbersRead)
{
    const skin::ElementEntry entry = skin::ParseElementValue(" Page Pos ,ONCE, 3,4,5,6,7");
    EXPECT_EQ(entry.name, " Page Pos ");
    EXPECT_EQ(entry.flags, "ONCE, ");
    EXPECT_EQ(entry.numbersRead, 5);
    EXPECT_EQ(entry.Get(skin::Field::TextX), 7);
    EXPECT_EQ(entry.Get(skin::Field::TextY), skin::kNotGiven);
    EXPECT_EQ(entry.Get(skin::Field::TextW), -1);
    EXPECT_EQ(entry.Get(skin::Field::TextH), -1);
}

TEST(ParseElementValue, FlagsWithoutDigitsReadNoNumbers)
{
    const skin::ElementEntry entry = skin::ParseElementValue("Btn,abc");
    EXPECT_EQ(entry.flags, "abc");
    EXPECT_EQ(entry.numbersRead, 0);
    // With no digit anywhere, the whole rest is flag text, no number is counted and every field
    // keeps kFieldDefaults.
    EXPECT_EQ(entry.numbers, skin::kFieldDefaults);
}

TEST(DescribeElement, PrintsRectanglesSlantsAndOnceFlag)
{
    const std::optional<ElementLayout> slanted =
        skin::LayoutElement(skin::ParseElementValue("Key A,ONCE,100,50,40,20,10,-6"), 0, 0, 200, 150);
    ASSERT_TRUE(slanted);
    // Tab-separated: name, rectangle and text area as left,top,right,bottom, then both slants,
    // then once as 0 or 1.
    EXPECT_EQ(skin::DescribeElement(*slanted), "Key A\t100,50,140,70\t110,50,134,70\tslant=10,-6\tonce=1");
    const std::optional<ElementLayout> plain =
        skin::LayoutElement(skin::ParseElementValue("Btn,190,0,20,10"), 0, 0, 200, 150);
    ASSERT_TRUE(plain);
    // 20 wide from 190 would end at 210, so the printed right edge is the clipped 199.
    EXPECT_EQ(skin::DescribeElement(*plain), "Btn\t190,0,199,10\t190,0,199,10\tslant=0,0\tonce=0");
}

struct SlantCase
{
    int slantLeft;
    int slantRight;
    int row;
    int left;
    int right;
};

TEST(SlantRowEdges, ShrinkFromTopRowToBottomEdge)
{
    const Rect rect{100, 50, 140, 70};
    // Each edge moves by its own slant times the row's distance from the bottom over the height,
    // rounded to nearest with halves upward. Slant 10 at row 60 adds 10*10/20 = 5, giving 105 and
    // 145; at row 69 it adds 0.5, giving 101 and 141. Slant -10 at row 69 adds -0.5, which stays
    // 100, and slant 3 at row 60 adds 1.5, giving 142. The top row takes the full slant and the
    // bottom row none.
    const SlantCase cases[] = {
        {10, 10, 50, 110, 150}, {10, 10, 60, 105, 145}, {10, 10, 69, 101, 141}, {10, 10, 70, 100, 140},
        {-10, 4, 50, 90, 144},  {-10, 4, 69, 100, 140}, {7, 7, 55, 105, 145},   {1, 3, 60, 101, 142},
    };
    for (const SlantCase& c : cases) {
        const skin::RowEdges edges = skin::SlantRowEdges(rect, c.slantLeft, c.slantRight, c.row);
        EXPECT_EQ(edges.left, c.left) << c.slantLeft << " row " << c.row;
        EXPECT_EQ(edges.right, c.right) << c.slantRight << " row " << c.row;
    }
}

TEST(SlantRowEdges, FlatRectangleKeepsItsEdges)
{
    // Equal top and bottom leave no height to spread the slant over, so both edges stay where they
    // are.
    const skin::RowEdges edges = skin::SlantRowEdges({10, 5, 30, 5}, 10, 10, 5);
    EXPECT_EQ(edges.left, 10);
    EXPECT_EQ(edges.right, 30);
}

TEST(ThumbTransparentColour, SamplesTheMiddleOfTheEdgeOfEachPair)
{
    std::optional<core::Bitmap24> picture = core::Bitmap24::Create(7, 5);
    ASSERT_TRUE(picture);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            picture->SetPixel(x, y, core::MakeColour(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9));
        }
    }
    // Indices come in pairs. 0 and 1 read the middle of the left edge (x 0, y 2 of the 7 by 5
    // picture), and 2 and 3 the middle of the right edge (x 6). 4 and 5 read the middle of the top
    // row (x 3, y 0), and 6 and 7 the bottom row (y 4). Each pixel carries its own x and y, so the
    // colour shows where it was read.
    const core::Colour expected[] = {
        core::MakeColour(0, 2, 9), core::MakeColour(0, 2, 9), core::MakeColour(6, 2, 9), core::MakeColour(6, 2, 9),
        core::MakeColour(3, 0, 9), core::MakeColour(3, 0, 9), core::MakeColour(3, 4, 9), core::MakeColour(3, 4, 9),
    };
    for (std::size_t i = 0; i < 8; ++i) {
        // kThumbFiles labels the index in failure messages.
        EXPECT_EQ(skin::ThumbTransparentColour(*picture, i), expected[i]) << skin::kThumbFiles[i];
    }
    // A bitmap with no pixels yields 0 instead of a sample.
    EXPECT_EQ(skin::ThumbTransparentColour(core::Bitmap24{}, 0), 0u);
}

} // namespace
