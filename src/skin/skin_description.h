#pragma once

#include "core/bitmap24.h"
#include "core/pixel_rect.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skin {

// A rectangle of skin pixels; right and bottom are exclusive.
using Rect = core::PixelRect;

// Paths inside skin descriptions use backslashes as folder separators.
std::filesystem::path SkinRelativePath(std::string_view name);

// The longest name and flag text of an element; longer ones are outside the format and make no element.
constexpr std::size_t kMaxElementText = 259;
// tx and ty read as this (or not read) mean "not given"; tw and th when negative.
constexpr int kNotGiven = -32768;
// The flag word that makes a once-element; its comma belongs to it.
constexpr std::string_view kOnceFlag = "ONCE,";

// The numbers of an element entry in file order: x, y, w, h, tx, ty, tw, th.
enum class Field : std::size_t
{
    X,
    Y,
    W,
    H,
    TextX,
    TextY,
    TextW,
    TextH,
};
constexpr std::array<int, 8> kFieldDefaults = {0, 0, 0, 0, kNotGiven, kNotGiven, -1, -1};

// One value of the BUTTONPOS section as read: "name,flags x,y,w,h[,tx,ty[,tw,th]]".
struct ElementEntry
{
    std::string name;
    std::string flags;
    std::array<int, 8> numbers = kFieldDefaults;
    int numbersRead = 0;

    int Get(Field field) const { return numbers[static_cast<std::size_t>(field)]; }
};

// Reads a value the way the formatted-input pattern "%[^,],%[^0-9]%d,%d,%d,%d,%d,%d,%d,%d" does, except
// that an empty flag text does not stop the reading: the name runs to the first comma, the flags to the
// first digit (so a sign before x is flag text), each number may follow spaces and all but the last are
// followed directly by a comma. Reading stops at the first misfit; what is not read keeps its default.
ElementEntry ParseElementValue(std::string_view value);

// What an element entry makes on a skin whose "Normal" picture has the given size.
struct ElementLayout
{
    std::string name;
    Rect rectangle;
    Rect textArea;
    int slantLeft = 0;
    int slantRight = 0;
    bool once = false;

    bool IsSlanted() const { return slantLeft != 0 || slantRight != 0; }
};

// None when the entry makes no element (no name, a name or flags too long, w or h not positive).
// The rectangle is offset and its right and bottom edges pulled back to the picture's last column and row.
std::optional<ElementLayout> LayoutElement(const ElementEntry& entry, int offsetX, int offsetY, int normalWidth,
                                           int normalHeight);

// One line describing an element, tab-separated: name, rectangle and text area as "left,top,right,bottom",
// "slant=L,R" and "once=0|1".
std::string DescribeElement(const ElementLayout& layout);

// Left and right edges (right exclusive) of a slanted element's row: the shifts shrink linearly from the
// top row to none at the bottom edge, the ratio slant / height held in single precision.
struct RowEdges
{
    int left = 0;
    int right = 0;
};
RowEdges SlantRowEdges(const Rect& rectangle, int slantLeft, int slantRight, int row);

// The slider-thumb pictures in the skins folder, in the skin's order: up, up disabled, down, down disabled,
// left, left disabled, right, right disabled.
constexpr std::array<std::string_view, 8> kThumbFiles = {
    "scroll_arrow_up.bmp",   "scroll_arrow_up_dis.bmp",   "scroll_arrow_down.bmp",  "scroll_arrow_down_dis.bmp",
    "scroll_arrow_left.bmp", "scroll_arrow_left_dis.bmp", "scroll_arrow_right.bmp", "scroll_arrow_right_dis.bmp",
};

// A thumb picture's transparent colour: the middle pixel of the edge that faces away from the thumb's point.
core::Colour ThumbTransparentColour(const core::Bitmap24& picture, std::size_t thumbIndex);

} // namespace skin
