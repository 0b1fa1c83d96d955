#pragma once

#include "core/bitmap24.h"
#include "skin/skin_description.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace skin {

// The look of a caption in one state: size in points, style bits, colour.
struct FontRecord
{
    int size = 8;
    std::uint8_t style = 0;
    core::Colour colour = 0;

    bool operator==(const FontRecord&) const = default;
};

namespace font_style {
constexpr std::uint8_t kBold = 1;
constexpr std::uint8_t kItalic = 2;
constexpr std::uint8_t kUnderline = 4;
constexpr std::uint8_t kStrikeOut = 8;
} // namespace font_style

// Captions move this far from the edge they are aligned to.
constexpr int kAlignMargin = 4;

// The skin font in the record's size and style; sizes are points at 96 dots per inch, as the skins are drawn.
QFont CaptionFont(const QString& face, const FontRecord& record);

// The caption's extent in an area of the given width: one line (its advance and line height), or word-wrapped.
QSize MeasureCaption(const QFont& font, const QString& text, int width, bool multiLine);

// Text drawing flags of a caption: alignment (negative left, 0 centre, positive right) with its margin, one line
// with an end ellipsis or word-wrapped lines centred as a block, never mnemonic prefixes; clipped to clip.
struct CaptionLayout
{
    Rect area;
    int alignment = 0;
    bool multiLine = false;
    Rect clip;
};
void DrawCaption(QImage& surface, const QFont& font, core::Colour colour, const QString& text,
                 const CaptionLayout& layout);

// The area narrowed by the alignment margin on the aligned side.
Rect AlignedArea(const Rect& area, int alignment);

} // namespace skin
