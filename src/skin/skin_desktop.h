#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <string>

class QWidget;

namespace skin {

// Where a balloon hint opens from its anchor.
enum class BalloonPosition
{
    RightUp,
    RightDown,
};

// What the skins need from the desktop: the pointer, keys, screen, cursor, balloon hints and the owner
// window's notice that it was dragged. The program uses the Qt desktop; tests put a fake in its place.
class SkinDesktop
{
public:
    virtual ~SkinDesktop() = default;

    // Pointer position in screen coordinates.
    virtual QPoint CursorPos() const = 0;
    virtual bool IsPrimaryButtonDown() const = 0;
    virtual bool IsControlDown() const = 0;
    virtual QRect PrimaryScreen() const = 0;
    // What the screen shows in an area (screen coordinates); what lies off every screen is black.
    virtual QImage GrabScreen(const QRect& area) const = 0;
    // The widget under a screen point, or none.
    virtual QWidget* WidgetAt(QPoint global) const = 0;
    // The window is the active (foreground) window.
    virtual bool IsForeground(const QWidget* window) const = 0;
    // The application cursor: the hand over live elements, else the default.
    virtual void SetHandCursor(bool hand) = 0;
    virtual void ShowBalloon(QPoint anchor, BalloonPosition position, const std::string& header) = 0;
    virtual void CancelBalloon() = 0;
    virtual bool IsBalloonShowing() const = 0;
    // A skin moved its owner window by a drag (the owner's message 1224).
    virtual void PostSkinMoved(QWidget* owner) = 0;
};

// The desktop the skins use: the Qt desktop unless one was set.
SkinDesktop& Desktop();
// Sets the desktop (none restores the Qt desktop). The caller keeps it alive while it is set.
void SetDesktop(SkinDesktop* desktop);

// The message a skin sends to its owner window after moving it.
constexpr int kMsgSkinMoved = 1224;
// The program routes the dragged-window notice to the owner's message handler.
void SetSkinMovedHandler(std::function<void(QWidget* owner)> handler);

} // namespace skin
