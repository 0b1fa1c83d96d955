#include "skin/caption_text.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace skin {
namespace {

constexpr int kDotsPerInch = 96;
constexpr int kPointsPerInch = 72;

QRect ToQRect(const Rect& r)
{
    return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

Qt::Alignment HorizontalAlignment(int alignment)
{
    if (alignment < 0) {
        return Qt::AlignLeft;
    }
    return alignment > 0 ? Qt::AlignRight : Qt::AlignHCenter;
}

// Wrapped lines as an edit control breaks them: at word boundaries, inside a word only when it does not fit.
struct WrappedText
{
    QTextLayout layout;
    int height = 0;
};

void Wrap(WrappedText& wrapped, const QFont& font, const QString& text, int width, Qt::Alignment alignment)
{
    wrapped.layout.setText(text);
    wrapped.layout.setFont(font);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    wrapped.layout.setTextOption(option);
    const int lineHeight = QFontMetrics(font).height();
    wrapped.layout.beginLayout();
    int y = 0;
    for (QTextLine line = wrapped.layout.createLine(); line.isValid(); line = wrapped.layout.createLine()) {
        line.setLineWidth(std::max(0, width));
        line.setPosition(QPointF(0, y));
        // A line set in a fallback face (Chinese in a Latin face) is taller than the face's own lines; measuring
        // and drawing must both count its height, or a line measured as shown is left out when drawn.
        y += std::max(lineHeight, static_cast<int>(std::ceil(line.height())));
    }
    wrapped.layout.endLayout();
    wrapped.height = y;
}

} // namespace

QFont CaptionFont(const QString& face, const FontRecord& record)
{
    QFont font(face);
    font.setPixelSize(std::max(1, (record.size * kDotsPerInch + kPointsPerInch / 2) / kPointsPerInch));
    font.setBold((record.style & font_style::kBold) != 0);
    font.setItalic((record.style & font_style::kItalic) != 0);
    font.setUnderline((record.style & font_style::kUnderline) != 0);
    font.setStrikeOut((record.style & font_style::kStrikeOut) != 0);
    return font;
}

QSize MeasureCaption(const QFont& font, const QString& text, int width, bool multiLine)
{
    if (!multiLine) {
        const QFontMetrics metrics(font);
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    }
    WrappedText wrapped;
    Wrap(wrapped, font, text, width, Qt::AlignLeft);
    int widest = 0;
    for (int i = 0; i < wrapped.layout.lineCount(); ++i) {
        widest = std::max(widest, static_cast<int>(std::ceil(wrapped.layout.lineAt(i).naturalTextWidth())));
    }
    return QSize(widest, wrapped.height);
}

Rect AlignedArea(const Rect& area, int alignment)
{
    Rect aligned = area;
    if (alignment < 0) {
        aligned.left += kAlignMargin;
    } else if (alignment > 0) {
        aligned.right -= kAlignMargin;
    }
    return aligned;
}

void DrawCaption(QImage& surface, const QFont& font, core::Colour colour, const QString& text,
                 const CaptionLayout& layout)
{
    if (text.isEmpty() || layout.clip.IsEmpty()) {
        return;
    }
    Rect area = AlignedArea(layout.area, layout.alignment);
    QPainter painter(&surface);
    painter.setClipRect(ToQRect(layout.clip));
    painter.setFont(font);
    painter.setPen(QColor(core::RedOf(colour), core::GreenOf(colour), core::BlueOf(colour)));
    const Qt::Alignment horizontal = HorizontalAlignment(layout.alignment);
    if (!layout.multiLine) {
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, area.Width()));
        painter.drawText(ToQRect(area), static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        return;
    }
    WrappedText wrapped;
    Wrap(wrapped, font, text, area.Width(), horizontal);
    // A block shorter than the area is centred in it; a longer one is cut at the bottom.
    area.top += std::max(0, (area.Height() - wrapped.height) / 2);
    for (int i = 0; i < wrapped.layout.lineCount(); ++i) {
        const QTextLine line = wrapped.layout.lineAt(i);
        // An edit control shows no partly visible last line.
        if (area.top + line.position().y() + line.height() > std::min(area.bottom, layout.clip.bottom) && i > 0) {
            break;
        }
        line.draw(&painter, QPointF(area.left, area.top));
    }
}

} // namespace skin
