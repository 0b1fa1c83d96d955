/*
 * Draws the macro names and macro event lines of SkinnedList over a skin background image, with a
 * tinted copy of that image under selected lines. SetBackground builds both images, ShowNames and
 * ShowEvents refill the items, and LineDelegate paints each item. Names are painted as one elided
 * text; events are painted as four columns: row number, device picture, action picture and text.
 * Each event item carries its event word and its display kind packed into one int, which the
 * delegate unpacks.
 */
#include "macro/window/skinned_list.h"

#include "device/key_action.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace macro {

namespace {

// Per-channel tint targets that Tint blends into the pixels under selected lines.
constexpr int kTintRed = 166;
constexpr int kTintGreen = 202;
constexpr int kTintBlue = 240;
constexpr int kTextInset = 4;
constexpr int kNameLineHeight = 16;
constexpr int kEventLineHeight = 20;
constexpr int kDataRole = Qt::UserRole;
constexpr QRgb kTextColour = 0xFFFFFFFF;
constexpr QRgb kIconColour = 0xFFC0C0C0;

int Tint(int channel, int tint)
{
    // Weights 172 and 84 add up to 256, so about two thirds of the channel is kept and one third
    // of the tint is added: channel 255 with tint 240 gives (43860 + 20160) / 256 = 250.
    return (channel * 172 + 84 * tint) / 256;
}

// The device and action pictures, drawn as small outlines in the line's colour.
void PaintDevice(QPainter& painter, const QRect& box, EventDisplay display)
{
    // Shrinks the column box to an icon box of about 16 by 12 pixels centred in it: each side
    // moves in by half the width minus 8 and half the height minus 6.
    const QRect icon =
        box.adjusted(box.width() / 2 - 8, box.height() / 2 - 6, -(box.width() / 2 - 8), -(box.height() / 2 - 6));
    painter.setPen(QColor::fromRgb(kIconColour));
    painter.setBrush(Qt::NoBrush);
    switch (display) {
    case EventDisplay::KeyPress:
    case EventDisplay::KeyRelease:
        painter.drawRoundedRect(icon, 2, 2);
        painter.drawLine(icon.left() + 3, icon.bottom() - 3, icon.right() - 3, icon.bottom() - 3);
        break;
    case EventDisplay::MousePress:
    case EventDisplay::MouseRelease:
        // The mouse body is narrower and taller than the key outline, with a short line for the
        // button split at its top.
        painter.drawRoundedRect(icon.adjusted(3, -1, -3, 1), 5, 5);
        painter.drawLine(icon.center().x(), icon.top() - 1, icon.center().x(), icon.top() + 4);
        break;
    case EventDisplay::Delay:
        // A clock face with two hands for a delay.
        painter.drawEllipse(icon.center(), 6, 6);
        painter.drawLine(icon.center(), icon.center() + QPoint(0, -4));
        painter.drawLine(icon.center(), icon.center() + QPoint(3, 0));
        break;
    }
}

void PaintAction(QPainter& painter, const QRect& box, EventDisplay display)
{
    const QPoint c = box.center();
    QPainterPath arrow;
    switch (display) {
    case EventDisplay::KeyPress:
    case EventDisplay::MousePress:
        // Press arrows point down, with the tip below the centre; release arrows point up; a delay
        // gets a flat bar.
        arrow.moveTo(c + QPoint(-5, -3));
        arrow.lineTo(c + QPoint(5, -3));
        arrow.lineTo(c + QPoint(0, 4));
        break;
    case EventDisplay::KeyRelease:
    case EventDisplay::MouseRelease:
        arrow.moveTo(c + QPoint(-5, 4));
        arrow.lineTo(c + QPoint(5, 4));
        arrow.lineTo(c + QPoint(0, -3));
        break;
    case EventDisplay::Delay:
        arrow.addRect(QRectF(c.x() - 5, c.y() - 1, 10, 3));
        break;
    }
    arrow.closeSubpath();
    painter.fillPath(arrow, QColor::fromRgb(kIconColour));
}

class LineDelegate : public QStyledItemDelegate
{
public:
    explicit LineDelegate(SkinnedList& list) : QStyledItemDelegate(&list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // Selected lines use the tinted copy that SetBackground prepared.
        const QImage& background = selected ? list_.TintedBackground() : list_.BackgroundImage();
        const QRect line = option.rect;
        // The background stays where it is while the lines scroll over it.
        const QPoint inList = list_.viewport()->mapTo(&list_, line.topLeft());
        // With no background set, only the text and pictures are painted.
        if (!background.isNull()) {
            painter->drawImage(line.topLeft(), background, QRect(inList, line.size()));
        }
        painter->setPen(QColor::fromRgb(kTextColour));
        painter->setFont(option.font);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (list_.ListKind() == SkinnedList::Kind::Names) {
            const QRect area = line.adjusted(kTextInset, 0, 0, 0);
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        } else {
            const int data = index.data(kDataRole).toInt();
            // The low byte holds the display kind that LineDataOf packed into the low half.
            const auto display = static_cast<EventDisplay>(data & 0xFF);
            const auto& columns = list_.Columns();
            const auto columnRect = [&](int i) {
                return QRect(line.left() + columns[static_cast<std::size_t>(i)].left, line.top(),
                             columns[static_cast<std::size_t>(i)].width, line.height());
            };
            // Row numbers are shown starting at 1.
            painter->drawText(columnRect(0), Qt::AlignCenter, QString::number(index.row() + 1));
            // The pictures only where they fit.
            if (columnRect(1).width() >= 16 && line.height() >= 12) {
                PaintDevice(*painter, columnRect(1), display);
            }
            if (columnRect(2).width() >= 12 && line.height() >= 12) {
                PaintAction(*painter, columnRect(2), display);
            }
            const QRect area = columnRect(3).adjusted(kTextInset, 0, 0, 0);
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        }
        // The dotted focus frame is pulled in by one pixel on the right and bottom so it stays
        // inside the line.
        if ((option.state & QStyle::State_HasFocus) != 0) {
            painter->setPen(QPen(QColor::fromRgb(kTextColour), 1, Qt::DotLine));
            painter->drawRect(line.adjusted(0, 0, -1, -1));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Fixed line heights per kind, which setUniformItemSizes in the constructor relies on.
        const int height = list_.ListKind() == SkinnedList::Kind::Names ? kNameLineHeight : kEventLineHeight;
        return {option.rect.width(), height};
    }

private:
    SkinnedList& list_;
};

} // namespace

QRgb TintSelected(QRgb pixel)
{
    // qRgb sets full opacity, so any alpha of the source pixel is dropped.
    return qRgb(Tint(qRed(pixel), kTintRed), Tint(qGreen(pixel), kTintGreen), Tint(qBlue(pixel), kTintBlue));
}

QImage TintedSelection(const QImage& background)
{
    // Converting to RGB32 makes every scanline an array of 32-bit QRgb values, which the
    // reinterpret_cast below relies on.
    QImage tinted = background.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < tinted.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
            row[x] = TintSelected(row[x]);
        }
    }
    return tinted;
}

EventDisplay DisplayOf(MacroEvent word)
{
    // Delay words show as Delay whether or not they count as releases; every type other than delay
    // or mouse shows as a key.
    const bool release = device::IsReleaseEvent(word);
    switch (device::EventTypeOf(word)) {
    case device::EventType::Delay:
        return EventDisplay::Delay;
    case device::EventType::Mouse:
        return release ? EventDisplay::MouseRelease : EventDisplay::MousePress;
    default:
        return release ? EventDisplay::KeyRelease : EventDisplay::KeyPress;
    }
}

SkinnedList::SkinnedList(Kind kind, QWidget* parent) : QListWidget(parent), kind_(kind)
{
    // The delegate is parented to this list, which then owns it.
    setItemDelegate(new LineDelegate(*this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    // Event lists allow extended selection of several lines; name lists allow one.
    setSelectionMode(kind == Kind::Events ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::PreventContextMenu);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(50, 50, 50));
    setPalette(colours);
}

void SkinnedList::SetBackground(const QImage& background)
{
    background_ = background.convertToFormat(QImage::Format_RGB32);
    // The tinted copy is rebuilt on every background change so both images always match in size.
    tinted_ = TintedSelection(background_);
    viewport()->update();
}

int SkinnedList::LineDataOf(MacroEvent word)
{
    // The event word goes into the upper 16 bits and the display kind into the lower 16: a word of
    // 0x1234 gives 0x1234 in the top half.
    return static_cast<int>((static_cast<std::uint32_t>(word) << 16) | static_cast<std::uint32_t>(DisplayOf(word)));
}

void SkinnedList::ShowNames(const std::vector<std::string>& names)
{
    // Blocks the list's signals while refilling, so clearing and adding items emits no selection
    // or current-row changes; the blocker lifts on return.
    const QSignalBlocker quiet(this);
    clear();
    for (const std::string& name : names) {
        addItem(QString::fromStdString(name));
    }
}

void SkinnedList::ShowEvents(const std::vector<EventLine>& lines)
{
    const QSignalBlocker quiet(this);
    clear();
    for (const EventLine& line : lines) {
        // Creating the item with the list as parent appends it to the list.
        auto* item = new QListWidgetItem(QString::fromStdString(line.text), this);
        item->setData(kDataRole, LineDataOf(line.word));
    }
}

} // namespace macro
