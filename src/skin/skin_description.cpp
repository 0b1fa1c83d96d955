/*
 * Turns one BUTTONPOS value of a skin description into an element layout, and gives the drawing
 * code per-row slant edges and thumb transparent colours. ParseElementValue reads the raw text
 * into an ElementEntry, and any number it cannot read keeps its default. LayoutElement then
 * offsets and clips that entry against the "Normal" picture's size, refuses unusable ones, and
 * decides the text area and slant. Sums that could pass 32 bits are done in 64 bits and saturated
 * back into int.
 */
#include "skin/skin_description.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace skin {
namespace {

// These are exactly the six characters isspace accepts in the C locale, written out so the result
// does not depend on the current locale.
bool IsFormatSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One "%d": optional white space, optional sign, at least one digit, within 32 bits.
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos)
{
    // Works on a copy of pos, so a failed read leaves the caller's position untouched; pos moves
    // only on success.
    std::size_t at = pos;
    while (at < text.size() && IsFormatSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t digits = at;
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    // Spaces or a sign with no digit after them is no number; for example "-," fails.
    if (at == digits) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    // The digits are parsed without their sign into 64 bits, so "-2147483648", whose magnitude
    // exceeds int, still reads. A digit run too long even for 64 bits gives an error and no
    // number.
    const auto [end, error] = std::from_chars(text.data() + digits, text.data() + at, magnitude);
    if (error != std::errc() || end != text.data() + at) {
        return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Anything outside int is refused rather than wrapped; for example "3000000000" reads as no
    // number.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    pos = at;
    return static_cast<int>(value);
}

// Clamps a 64-bit sum into int; for example an offset x of 2147483647 plus 10 stays 2147483647.
int Saturate(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int SlantEdge(int edge, int bottom, int row, float ratio)
{
    // Adding 0.5 before truncating rounds half up only for non-negative results. Example: edge 10,
    // bottom 20, row 0, ratio 0.5 gives 10 + 20 * 0.5 + 0.5 = 20.5, so 20; at row 20 the edge is
    // back at 10.
    return static_cast<int>(static_cast<double>(edge) + static_cast<double>(bottom - row) * ratio + 0.5);
}

} // namespace

ElementEntry ParseElementValue(std::string_view value)
{
    ElementEntry entry;
    const std::size_t comma = value.find(',');
    const std::size_t nameEnd = comma == std::string_view::npos ? value.size() : comma;
    // An empty value, or one starting with a comma, returns an entry with no name, which
    // LayoutElement refuses.
    if (nameEnd == 0) {
        return entry;
    }
    entry.name = std::string(value.substr(0, nameEnd));
    // A name without a comma keeps every number at its default, so w and h stay 0 and no element
    // results.
    if (comma == std::string_view::npos) {
        return entry;
    }
    std::size_t pos = comma + 1;
    // The flags run up to the first digit anywhere after the comma. For example "Play,X
    // 10,20,30,40" gives flags "X " and starts reading numbers at "10".
    const std::size_t digit = value.find_first_of("0123456789", pos);
    const std::size_t flagsEnd = digit == std::string_view::npos ? value.size() : digit;
    entry.flags = std::string(value.substr(pos, flagsEnd - pos));
    pos = flagsEnd;
    for (std::size_t i = 0; i < entry.numbers.size(); ++i) {
        if (i > 0) {
            // Each number after the first needs its comma directly at pos, so "10 ,20" stops after
            // x.
            if (pos >= value.size() || value[pos] != ',') {
                break;
            }
            ++pos;
        }
        const std::optional<int> number = ReadNumber(value, pos);
        if (!number) {
            break;
        }
        entry.numbers[i] = *number;
        // numbersRead counts only the leading fields read; every field after the first misfit
        // keeps its kFieldDefaults value.
        ++entry.numbersRead;
    }
    return entry;
}

std::optional<ElementLayout> LayoutElement(const ElementEntry& entry, int offsetX, int offsetY, int normalWidth,
                                           int normalHeight)
{
    if (entry.name.empty() || entry.name.size() > kMaxElementText || entry.flags.size() > kMaxElementText) {
        return std::nullopt;
    }
    const int w = entry.Get(Field::W);
    const int h = entry.Get(Field::H);
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }
    // Example: x 10, w 30 and offsetX 5 on a picture 40 wide give left 15 and right 45, which is
    // pulled back to 39. Only the far edges are pulled back; left and top stay as offset.
    const std::int64_t left = std::int64_t{entry.Get(Field::X)} + offsetX;
    const std::int64_t top = std::int64_t{entry.Get(Field::Y)} + offsetY;
    std::int64_t right = left + w;
    std::int64_t bottom = top + h;
    if (right >= normalWidth) {
        right = std::int64_t{normalWidth} - 1;
    }
    if (bottom >= normalHeight) {
        bottom = std::int64_t{normalHeight} - 1;
    }

    ElementLayout layout;
    layout.name = entry.name;
    layout.rectangle = {Saturate(left), Saturate(top), Saturate(right), Saturate(bottom)};
    // The text area starts as the whole rectangle and narrows below only where the entry's text
    // numbers allow.
    layout.textArea = layout.rectangle;
    layout.once = entry.flags.find(kOnceFlag) != std::string::npos;

    const int tx = entry.Get(Field::TextX);
    const int ty = entry.Get(Field::TextY);
    const int tw = entry.Get(Field::TextW);
    const int th = entry.Get(Field::TextH);
    // Without tx the element has no slant and no separate text area.
    if (tx == kNotGiven) {
        return layout;
    }
    const Rect& r = layout.rectangle;
    // When both tw and th are negative (their defaults are -1), slant mode applies. tx is the left
    // shift, and ty is the right shift or a copy of tx when missing. Only a positive left slant or
    // a negative right slant narrows the text area; for example rectangle 15..39 with slants 4 and
    // -4 gives text 19..35.
    if (tw < 0 && th < 0) {
        layout.slantLeft = tx;
        layout.slantRight = ty == kNotGiven ? tx : ty;
        if (layout.slantLeft > 0) {
            layout.textArea.left = Saturate(std::int64_t{r.left} + layout.slantLeft);
        }
        if (layout.slantRight < 0) {
            layout.textArea.right = Saturate(std::int64_t{r.right} + layout.slantRight);
        }
        return layout;
    }
    const std::int64_t textRight = std::int64_t{tx} + tw;
    const std::int64_t textBottom = std::int64_t{ty} + th;
    // Each axis of an explicit text box is taken only when its size is positive and it fits inside
    // the rectangle. tx and ty are compared as read, without the skin offset. A box that misses
    // leaves that axis at the rectangle's edges.
    if (tw > 0 && tx >= r.left && textRight <= r.right) {
        layout.textArea.left = tx;
        layout.textArea.right = Saturate(textRight);
    }
    if (th > 0 && ty >= r.top && textBottom <= r.bottom) {
        layout.textArea.top = ty;
        layout.textArea.bottom = Saturate(textBottom);
    }
    return layout;
}

std::string DescribeElement(const ElementLayout& layout)
{
    const auto edges = [](const Rect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    return layout.name + "\t" + edges(layout.rectangle) + "\t" + edges(layout.textArea) +
           "\tslant=" + std::to_string(layout.slantLeft) + "," + std::to_string(layout.slantRight) +
           "\tonce=" + (layout.once ? "1" : "0");
}

RowEdges SlantRowEdges(const Rect& rectangle, int slantLeft, int slantRight, int row)
{
    // A flat or inverted rectangle keeps its edges unshifted, which also avoids dividing by zero.
    const int height = rectangle.Height();
    if (height <= 0) {
        return {rectangle.left, rectangle.right};
    }
    const float leftRatio = static_cast<float>(slantLeft) / static_cast<float>(height);
    const float rightRatio = static_cast<float>(slantRight) / static_cast<float>(height);
    return {SlantEdge(rectangle.left, rectangle.bottom, row, leftRatio),
            SlantEdge(rectangle.right, rectangle.bottom, row, rightRatio)};
}

core::Colour ThumbTransparentColour(const core::Bitmap24& picture, std::size_t thumbIndex)
{
    // An empty picture gives colour 0 without reading any pixel.
    if (picture.IsEmpty()) {
        return 0;
    }
    const int w = picture.Width();
    const int h = picture.Height();
    // Indices pair up as follows: 0 and 1 take the middle of the left column, 2 and 3 the right
    // column, 4 and 5 the top row, and 6 and above the bottom row.
    switch (thumbIndex / 2) {
    case 0:
        return picture.PixelAt(0, h / 2);
    case 1:
        return picture.PixelAt(w - 1, h / 2);
    case 2:
        return picture.PixelAt(w / 2, 0);
    default:
        return picture.PixelAt(w / 2, h - 1);
    }
}

std::filesystem::path SkinRelativePath(std::string_view name)
{
    // For example "sub\\normal.bmp" becomes "sub/normal.bmp", which std::filesystem treats as a
    // folder and a file.
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    return std::filesystem::path(text);
}

} // namespace skin
