#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace skin {

// The control that shows a skin's surface: it sizes itself to the picture and reports the mouse in its own
// coordinates with the primary button's state, whether its window is the active window and whether the system
// reports a new press of the primary button (a press or double click, not a button held during a move).
class ImageControl : public QWidget
{
public:
    using MouseHandler = std::function<void(int x, int y, bool primaryDown, bool ownerActive, bool newPress)>;

    explicit ImageControl(QWidget* parent = nullptr);

    // Shows the picture (which may share the pixels of a surface) and takes its size.
    void SetPicture(const QImage& picture);
    // The part of the picture that changed since it was given.
    void UpdatePicture(const QRect& area);
    const QImage& Picture() const { return picture_; }

    void SetMouseHandler(MouseHandler handler) { handler_ = std::move(handler); }

    // A selection band drawn over the picture until the next picture update.
    void SetBand(const QRect& band);
    const std::optional<QRect>& Band() const { return band_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Report(const QMouseEvent* event, bool newPress);

    QImage picture_;
    MouseHandler handler_;
    std::optional<QRect> band_;
};

} // namespace skin
