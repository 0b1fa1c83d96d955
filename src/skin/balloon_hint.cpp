#include "skin/balloon_hint.h"

namespace skin {

BalloonHint::BalloonHint() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    QFont header = font();
    header.setBold(true);
    setFont(header);
    setMargin(6);
    // The header may name a profile, a macro or a file: it is shown as it is, never read as markup.
    setTextFormat(Qt::PlainText);
    setStyleSheet("background-color: #ffffe1; color: black; border: 1px solid #767676;");
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kDisplayTimeMs);
    QObject::connect(&hideTimer_, &QTimer::timeout, this, [this] { hide(); });
}

void BalloonHint::ShowAt(QPoint anchor, BalloonPosition position, const std::string& header)
{
    setText(QString::fromStdString(header));
    adjustSize();
    const QPoint topLeft = position == BalloonPosition::RightDown ? anchor : anchor - QPoint(0, height());
    move(topLeft);
    show();
    hideTimer_.start();
}

void BalloonHint::Cancel()
{
    hideTimer_.stop();
    hide();
}

} // namespace skin
