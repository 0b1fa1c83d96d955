#pragma once

#include "skin/skin_desktop.h"

#include <QLabel>
#include <QTimer>

#include <string>

namespace skin {

// The balloon hint shown for skin elements: a small window with a header text, no icon and no body,
// opening right-up or right-down from its anchor and hiding after its display time.
class BalloonHint : public QLabel
{
public:
    static constexpr int kDisplayTimeMs = 5000;

    BalloonHint();

    void ShowAt(QPoint anchor, BalloonPosition position, const std::string& header);
    void Cancel();
    bool IsShowing() const { return isVisible(); }

private:
    QTimer hideTimer_;
};

} // namespace skin
