#pragma once

#include "macro/macro_events.h"

#include <QImage>
#include <QListWidget>

#include <array>
#include <string>
#include <vector>

namespace macro {

// A selected line of the lists: every channel becomes (channel * 172 + 84 * tint) / 256.
QRgb TintSelected(QRgb pixel);
QImage TintedSelection(const QImage& background);

// How an event line is shown: the device and action pictures of its kind.
enum class EventDisplay
{
    KeyPress = 0,
    KeyRelease = 1,
    Delay = 2,
    MousePress = 3,
    MouseRelease = 4,
};
EventDisplay DisplayOf(MacroEvent word);

// A list box of the macro windows, drawn on a copy of the skin under it: the macro names, or the events of
// a macro in four columns (line number, device, action, text).
class SkinnedList : public QListWidget
{
public:
    enum class Kind
    {
        Names,
        Events,
    };
    // Column positions of the event list, relative to the list's left edge.
    struct Column
    {
        int left = 0;
        int width = 0;
    };

    SkinnedList(Kind kind, QWidget* parent);

    Kind ListKind() const { return kind_; }
    void SetBackground(const QImage& background);
    void SetColumns(const std::array<Column, 4>& columns) { columns_ = columns; }
    const std::array<Column, 4>& Columns() const { return columns_; }
    const QImage& BackgroundImage() const { return background_; }
    const QImage& TintedBackground() const { return tinted_; }

    // Shows the lines; each carries its event word in the upper 16 bits of its data and its display kind in
    // the low byte.
    void ShowNames(const std::vector<std::string>& names);
    void ShowEvents(const std::vector<EventLine>& lines);
    static int LineDataOf(MacroEvent word);

private:
    Kind kind_;
    QImage background_;
    QImage tinted_;
    std::array<Column, 4> columns_{};
};

} // namespace macro
