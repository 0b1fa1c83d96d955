#pragma once

#include "core/bitmap24.h"
#include "skin/centre_edit.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace skin {

class ColourTrackBar;

// A colour field: hue across, saturation down, at the brightness of the track bar joined to it (full
// brightness without one). A white cross-hair marks the chosen colour; clicking or dragging chooses.
class ColourPanel : public QWidget
{
public:
    explicit ColourPanel(QWidget* parent = nullptr);

    // Called after the user chose a colour (on the panel or on the joined track bar).
    std::function<void(ColourPanel&)> onColourChange;

    core::Colour Colour() const;
    // Sets the colour without calling onColourChange; the joined track bar follows.
    void SetColour(core::Colour colour);

    void JoinTrackBar(ColourTrackBar* trackBar);
    ColourTrackBar* TrackBar() const { return trackBar_; }
    void SetAxesReversed(bool hueReversed, bool saturationReversed);
    void SetCrossColour(const QColor& colour);
    const QColor& CrossColour() const { return crossColour_; }

    int Hue() const { return hue_; }
    int Saturation() const { return saturation_; }
    int Brightness() const;

    // The joined track bar moved: the colour changed through it.
    void BrightnessChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void PickAt(QPoint point);

    ColourTrackBar* trackBar_ = nullptr;
    int hue_ = 0;        // 0..359
    int saturation_ = 0; // 0..255
    bool hueReversed_ = false;
    bool saturationReversed_ = false;
    QColor crossColour_ = Qt::white;
};

// A strip of brightness 0..255 for the colour of its panel; horizontal when wider than high. Arrows mark the
// position on one side.
class ColourTrackBar : public QWidget
{
public:
    explicit ColourTrackBar(QWidget* parent = nullptr);

    // Called after the user moved the position.
    std::function<void(ColourTrackBar&)> onChange;

    int Value() const { return value_; }
    void SetValue(int value);
    void SetPanel(ColourPanel* panel) { panel_ = panel; }
    ColourPanel* Panel() const { return panel_; }
    void SetArrows(const QColor& colour, int side, int width);
    bool IsHorizontal() const { return width() > height(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void PickAt(QPoint point);

    ColourPanel* panel_ = nullptr;
    int value_ = 255;
    QColor arrowColour_ = Qt::white;
    int arrowSide_ = 1;
    int arrowWidth_ = 5;
};

// The parts of one colour set: a colour panel joined to a track bar, and three number edits (red, green,
// blue).
struct ColourSet
{
    ColourPanel* panel = nullptr;
    ColourTrackBar* trackBar = nullptr;
    TCenterEdit* red = nullptr;
    TCenterEdit* green = nullptr;
    TCenterEdit* blue = nullptr;

    bool IsEmpty() const { return panel == nullptr; }
};

} // namespace skin
