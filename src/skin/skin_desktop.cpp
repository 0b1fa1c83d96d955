/*
 * Gives the skins their view of the desktop through one replaceable implementation. Desktop()
 * returns a fake installed with SetDesktop when one is set, otherwise a Qt-backed QtSkinDesktop
 * built on first use. The dragged-window notice is passed to a handler the program installs with
 * SetSkinMovedHandler. The fake pointer and the handler live in function-local statics shared by
 * every caller.
 */
#include "skin/skin_desktop.h"

#include "skin/balloon_hint.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace skin {
namespace {

std::function<void(QWidget*)>& SkinMovedHandler()
{
    // Stays empty until SetSkinMovedHandler is called; until then PostSkinMoved does nothing.
    static std::function<void(QWidget*)> handler;
    return handler;
}

class QtSkinDesktop final : public SkinDesktop
{
public:
    QPoint CursorPos() const override { return QCursor::pos(); }
    bool IsPrimaryButtonDown() const override { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }
    bool IsControlDown() const override
    {
        return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    }
    QRect PrimaryScreen() const override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry() : QRect();
    }
    QImage GrabScreen(const QRect& area) const override
    {
        // Grabs the screen holding the area's centre, falling back to the primary screen. The area
        // is made relative to that screen's geometry, because grabWindow with window 0 takes
        // coordinates on that screen itself.
        QScreen* screen = QGuiApplication::screenAt(area.center());
        if (screen == nullptr) {
            screen = QGuiApplication::primaryScreen();
        }
        if (screen == nullptr) {
            return {};
        }
        const QRect origin = screen->geometry();
        return screen->grabWindow(0, area.x() - origin.x(), area.y() - origin.y(), area.width(), area.height())
            .toImage();
    }
    QWidget* WidgetAt(QPoint global) const override { return QApplication::widgetAt(global); }
    bool IsForeground(const QWidget* window) const override { return window != nullptr && window->isActiveWindow(); }
    void SetHandCursor(bool hand) override
    {
        // hand_ keeps setOverrideCursor and restoreOverrideCursor paired. Qt stacks override
        // cursors, so a repeated call with the same value must neither push nor pop again.
        if (hand == hand_) {
            return;
        }
        hand_ = hand;
        if (hand) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
        } else {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    void ShowBalloon(QPoint anchor, BalloonPosition position, const std::string& header) override
    {
        if (!balloon_) {
            // The balloon widget is made on the first show and reused for every later hint.
            balloon_ = std::make_unique<BalloonHint>();
        }
        balloon_->ShowAt(anchor, position, header);
    }
    void CancelBalloon() override
    {
        if (balloon_) {
            balloon_->Cancel();
        }
    }
    bool IsBalloonShowing() const override { return balloon_ && balloon_->IsShowing(); }
    void PostSkinMoved(QWidget* owner) override
    {
        if (SkinMovedHandler()) {
            SkinMovedHandler()(owner);
        }
    }

private:
    bool hand_ = false;
    std::unique_ptr<BalloonHint> balloon_;
};

SkinDesktop*& CurrentDesktop()
{
    static SkinDesktop* desktop = nullptr;
    return desktop;
}

} // namespace

SkinDesktop& Desktop()
{
    // A set fake wins; clearing it falls back to the same Qt desktop instance as before.
    if (CurrentDesktop() != nullptr) {
        return *CurrentDesktop();
    }
    static QtSkinDesktop qtDesktop;
    return qtDesktop;
}

void SetDesktop(SkinDesktop* desktop)
{
    CurrentDesktop() = desktop;
}

void SetSkinMovedHandler(std::function<void(QWidget* owner)> handler)
{
    SkinMovedHandler() = std::move(handler);
}

} // namespace skin
