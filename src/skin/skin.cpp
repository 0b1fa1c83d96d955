/*
 * TSkin is the runtime of a skinned window. It loads the skin files into a canvas, makes one
 * TSkinButton per loaded element and shows the canvas surface in an ImageControl. Mouse reports
 * from that control drive hover, press, capture, window dragging and band selection, and the
 * resulting clicks are passed to one handler. The handler may destroy the skin, so each call is
 * followed by a check of the shared alive flag. Setters find an element by name, change its
 * fields, Draw it into the canvas and Refresh the control from the canvas's dirty area; the skin
 * also places and masks the owner window and shows hint balloons through Desktop().
 */
#include "skin/skin.h"

#include "core/bmp_file.h"
#include "core/picture.h"
#include "skin/skin_desktop.h"
#include "skin/skin_loader.h"

#include <QApplication>
#include <QFont>

#include <algorithm>
#include <utility>

namespace skin {
namespace {

// Counts handler calls in progress across every skin; a handler that runs another skin's handler
// from a modal loop adds one more.
int& RunningHandlerCount()
{
    static int count = 0;
    return count;
}

struct FontDefaults
{
    std::string face;
    std::uint8_t charset = 1;
};

FontDefaults& SkinFontDefaults()
{
    static FontDefaults defaults;
    return defaults;
}

// A point that lies outside every element.
constexpr int kNowhere = -0x40000000;

// The four state fonts normal, over, down and disabled from one size and style; a missing disabled
// colour reuses the normal one.
std::array<FontRecord, 4> FontsFromColours(int size, std::uint8_t style, const LookColours& colours)
{
    return {FontRecord{size, style, colours.normal}, FontRecord{size, style, colours.over},
            FontRecord{size, style, colours.down}, FontRecord{size, style, colours.disabled.value_or(colours.normal)}};
}

} // namespace

int RunningHandlers()
{
    return RunningHandlerCount();
}

void SetSkinFontDefaults(const std::string& face, std::uint8_t charset)
{
    SkinFontDefaults() = {face, charset};
}

// Each run from the mask bitmap becomes a one-pixel-high rectangle of the region. An empty path or
// an unreadable file gives nullopt, and the caller then clears the window mask.
std::optional<QRegion> MaskRegion(const std::filesystem::path& maskFile, core::Colour transparent)
{
    if (maskFile.empty()) {
        return std::nullopt;
    }
    const std::optional<core::BmpFile> mask = core::BmpFile::Read(maskFile);
    if (!mask) {
        return std::nullopt;
    }
    const std::vector<core::MaskRun> runs = core::ScanMaskRuns(*mask, transparent);
    std::vector<QRect> rects;
    rects.reserve(runs.size());
    for (const core::MaskRun& run : runs) {
        rects.emplace_back(run.left, run.y, run.right - run.left, 1);
    }
    QRegion region;
    // One-row runs in row order, left to right, never overlapping: the banded order a region is built from.
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

TSkin::TSkin(SkinFiles files, QWidget* owner, ImageControl* image, bool imageIsExternal, SkinHandler handler)
    : handler_(std::move(handler)), owner_(owner), image_(image), imageIsExternal_(imageIsExternal),
      canvas_(std::move(files))
{
    // Kept so that PlaceWindow can rebuild the region later with whatever transparent colour it is
    // given.
    maskPath_ = canvas_.Files().maskPath;
    leaveTimer_.setInterval(kLeaveTimerMs);
    QObject::connect(&leaveTimer_, &QTimer::timeout, [this] { LeaveTimerTick(); });
}

std::unique_ptr<TSkin> TSkin::CreateSkin(const std::filesystem::path& skinsFolder, std::string_view fileName,
                                         QWidget* owner, ImageControl* image, SkinHandler handler, int x, int y,
                                         int maxWidth, int maxHeight)
{
    // A load failure returns null before any control is made, so no ImageControl is left behind.
    std::optional<SkinFiles> files = LoadSkinFiles(skinsFolder, fileName, maxWidth, maxHeight);
    if (!files) {
        return nullptr;
    }
    // Without a given control, one is created as a child of owner and the skin deletes it; a given
    // control is only borrowed and outlives the skin.
    const bool external = image != nullptr;
    if (!external) {
        image = new ImageControl(owner);
    }
    std::unique_ptr<TSkin> skin(new TSkin(std::move(*files), owner, image, external, std::move(handler)));
    image->setEnabled(true);
    image->setCursor(Qt::ArrowCursor);
    image->show();
    // The mouse handler keeps a raw pointer; the destructor removes that handler before the skin
    // is gone.
    TSkin* self = skin.get();
    image->SetMouseHandler([self](int mx, int my, bool down, bool ownerActive, bool newPress) {
        if (newPress) {
            self->MousePress(mx, my, ownerActive);
        } else {
            self->MouseEvent(mx, my, down, ownerActive);
        }
    });

    // Elements keep the loader's order, and that order decides which active element MouseEvent
    // captures first.
    for (const LoadedElement& element : skin->canvas_.Files().elements) {
        skin->elements_.push_back(std::make_unique<TSkinButton>(element));
    }
    const FontDefaults& defaults = SkinFontDefaults();
    // An unset default face falls back to the application font's family.
    skin->canvas_.SetFontFace(defaults.face.empty() ? QApplication::font().family()
                                                    : QString::fromStdString(defaults.face));
    skin->canvas_.SetFontCharset(defaults.charset);

    // The control resizes to the surface image; later changes reach the screen through Refresh.
    image->SetPicture(skin->canvas_.SurfaceImage());
    image->move(x, y);
    return skin;
}

std::unique_ptr<TSkin> TSkin::CreateSkin(const std::filesystem::path& skinsFolder, std::string_view fileName,
                                         QWidget* owner, SkinHandler handler, int x, int y, int maxWidth, int maxHeight)
{
    return CreateSkin(skinsFolder, fileName, owner, nullptr, std::move(handler), x, y, maxWidth, maxHeight);
}

// The shared alive flag is cleared first, so a MouseEvent whose handler destroyed the skin returns
// without touching members; the skin then detaches from its control.
TSkin::~TSkin()
{
    *alive_ = false;
    leaveTimer_.stop();
    if (image_) {
        image_->SetMouseHandler(nullptr);
        if (imageIsExternal_) {
            // The control outlives the surface it showed: leave it a copy.
            image_->SetPicture(canvas_.SurfaceImage().copy());
        } else {
            delete image_.data();
        }
    }
}

// Keeps a window of this size reachable on the screen. With strip S, x stays between screen.x -
// width + S and right - S, so at least S pixels stay visible. The top may go no higher than the
// screen top (or bottom - height for a window taller than the screen) and no lower than bottom -
// S. Example: a 1920-wide screen at 0 and a 400-wide window give x within -400 + S and 1920 - S.
QPoint ReachablePosition(QPoint wanted, QSize size, const QRect& screen)
{
    const int right = screen.x() + screen.width();
    const int bottom = screen.y() + screen.height();
    const int leftmost = screen.x() - size.width() + kReachableStrip;
    // std::clamp needs its low bound not above its high one; std::max keeps that when width plus
    // screen width is under twice the strip.
    const int x = std::clamp(wanted.x(), leftmost, std::max(leftmost, right - kReachableStrip));
    const int highest = std::min(screen.y(), bottom - size.height());
    const int y = std::clamp(wanted.y(), highest, std::max(highest, bottom - kReachableStrip));
    return {x, y};
}

void TSkin::BringOnScreen()
{
    if (!owner_) {
        return;
    }
    const QRect screen = Desktop().PrimaryScreen();
    // Moves the owner fully inside the primary screen; for a window larger than the screen
    // std::max is applied last, so the left and top edges stay on screen.
    const int left = std::max(screen.x(), std::min(owner_->x(), screen.x() + screen.width() - owner_->width()));
    const int top = std::max(screen.y(), std::min(owner_->y(), screen.y() + screen.height() - owner_->height()));
    owner_->move(left, top);
}

// Sizes the owner to the skin surface and places it in area (centred if asked), then pulls it back
// so its right and bottom edges lie on the primary screen, and finally keeps it at non-negative
// coordinates.
void TSkin::PlaceWindow(const Rect& area, bool centre, core::Colour transparent)
{
    if (!owner_) {
        return;
    }
    if (!area.IsEmpty()) {
        const int width = canvas_.Surface().Width();
        const int height = canvas_.Surface().Height();
        // Centring example: area left 100 and width 800 with a 300-wide surface gives left 100 +
        // (800 - 300) / 2 = 350.
        int left = centre ? area.left + (area.Width() - width) / 2 : area.left;
        int top = centre ? area.top + (area.Height() - height) / 2 : area.top;
        const QRect screen = Desktop().PrimaryScreen();
        const int screenRight = screen.x() + screen.width();
        const int screenBottom = screen.y() + screen.height();
        if (left + width > screenRight) {
            left = screenRight - width;
        }
        if (top + height > screenBottom) {
            top = screenBottom - height;
        }
        left = std::max(left, 0);
        top = std::max(top, 0);
        owner_->setGeometry(left, top, width, height);
    }
    // The mask is rebuilt on every call, even when area is empty; with no mask file, or an
    // unreadable one, any earlier mask is cleared.
    windowRegion_ = MaskRegion(maskPath_, transparent);
    if (windowRegion_) {
        owner_->setMask(*windowRegion_);
    } else {
        owner_->clearMask();
    }
    owner_->update();
}

void TSkin::SetSkinFont(const std::string& face, std::uint8_t charset, bool redraw)
{
    bool changed = false;
    const QString wanted = QString::fromStdString(face);
    // An empty face keeps the current one; only a real change of face or charset leads to the
    // redraw.
    if (!face.empty() && wanted != canvas_.FontFace()) {
        canvas_.SetFontFace(wanted);
        changed = true;
    }
    if (charset != canvas_.FontCharset()) {
        canvas_.SetFontCharset(charset);
        changed = true;
    }
    if (redraw && changed) {
        // relayout = true re-measures the captions of elements whose hit area follows their text.
        RedrawButtons({}, true);
    }
}

// Linear search by exact name; when two elements share a name, the first one wins.
TSkinButton* TSkin::FindButton(std::string_view name) const
{
    for (const std::unique_ptr<TSkinButton>& element : elements_) {
        if (element->name_ == name) {
            return element.get();
        }
    }
    return nullptr;
}

// An empty name draws every element; any other name draws only the first match. Both end with a
// forced full refresh.
void TSkin::RedrawButtons(std::string_view name, bool relayout)
{
    for (const std::unique_ptr<TSkinButton>& element : elements_) {
        if (!name.empty() && element->name_ != name) {
            continue;
        }
        if (relayout && element->hitFollowsText_) {
            element->LayOutCaption(canvas_, element->caption_);
        }
        Draw(*element);
        if (!name.empty()) {
            break;
        }
    }
    Refresh(true);
}

// Without force, nothing happens unless the canvas is dirty. A forced refresh or an empty dirty
// area repaints the whole control, and the dirty state is cleared even when there is no control.
void TSkin::Refresh(bool force)
{
    if (!force && !canvas_.IsDirty()) {
        return;
    }
    if (image_) {
        const Rect& dirty = canvas_.DirtyArea();
        if (force || dirty.IsEmpty()) {
            image_->UpdatePicture(image_->rect());
        } else {
            image_->UpdatePicture(QRect(dirty.left, dirty.top, dirty.Width(), dirty.Height()));
        }
    }
    canvas_.ClearDirty();
}

void TSkin::BringToFront()
{
    if (image_) {
        image_->raise();
    }
}

void TSkin::Draw(TSkinButton& element, bool beingHidden)
{
    element.Draw(canvas_, beingHidden);
}

// With no handler set nothing runs and the count is left alone.
void TSkin::CallHandler(TSkinButton* element)
{
    if (!handler_) {
        return;
    }
    // The handler may destroy this skin; the copy keeps the function alive while it runs.
    const SkinHandler handler = handler_;
    ++RunningHandlerCount();
    handler(*this, element);
    --RunningHandlerCount();
}

// One mouse report goes through three phases. While dragging_ is set, the report only moves the
// window or the band and returns. Otherwise it updates hover and press, for the captured element
// alone or for every element. Last, each clicked element is dispatched to the handler, and after
// every handler call the code checks whether the skin still exists.
void TSkin::MouseEvent(int x, int y, bool down, bool foreground)
{
    // This local copy of the flag outlives the skin if a handler deletes it.
    const std::shared_ptr<bool> alive = alive_;
    // Once swallowPress_ is set, down reports read as up until a report with the button up
    // arrives; MousePress clears it for a genuine new press.
    if (!down) {
        swallowPress_ = false;
    } else if (swallowPress_) {
        down = false;
    }
    const MouseInput input{x, y, down, foreground};
    bool anythingChanged = false;

    // Releasing the button or losing the foreground ends the drag and applies a band; otherwise
    // the band is previewed or the window follows the cursor.
    if (dragging_) {
        anythingChanged = true;
        if (!down || !foreground) {
            dragging_ = false;
            if (bandMode_ && bandEnabled_) {
                FinishBand();
                // FinishBand calls the handler with null, which may destroy the skin.
                if (!*alive) {
                    return;
                }
            }
        } else if (bandMode_) {
            if (bandEnabled_) {
                UpdateBand();
            }
        } else {
            // Window moves use global cursor positions, because the control's own coordinates
            // shift as the window moves under them.
            const QPoint pointer = Desktop().CursorPos();
            if (pointer != dragStart_ && draggable_ && owner_) {
                // Example: owner at (100,100), cursor from (500,300) to (510,295): the window goes
                // to (110,95), which ReachablePosition then keeps on screen.
                owner_->move(ReachablePosition(owner_->pos() + (pointer - dragStart_), owner_->size(),
                                               Desktop().PrimaryScreen()));
                Desktop().PostSkinMoved(owner_);
            }
            dragStart_ = pointer;
        }
        StartLeaveTimer();
        return;
    }

    // A captured element alone gets input until it is no longer active, so a press dragged off the
    // element stays with it.
    if (captured_ != nullptr) {
        TSkinButton& element = *captured_;
        if (element.UpdateStates(input)) {
            anythingChanged = true;
            Desktop().SetHandCursor(element.visible_ && element.IsLive() &&
                                    (element.main_.hovered || element.main_.pressed));
            Draw(element);
        }
        if (!element.main_.active) {
            captured_ = nullptr;
        }
    } else {
        TSkinButton* newCapture = nullptr;
        for (const std::unique_ptr<TSkinButton>& element : elements_) {
            if (element->UpdateStates(input)) {
                anythingChanged = true;
                // An element whose state changed and is not hovered is drawn at once, and any
                // balloon is closed.
                if (!element->main_.hovered) {
                    Draw(*element);
                    Desktop().CancelBalloon();
                }
            }
            // The first active element in list order becomes the capture.
            if (newCapture == nullptr && element->main_.active) {
                newCapture = element.get();
            }
        }
        bool hand = false;
        for (const std::unique_ptr<TSkinButton>& element : elements_) {
            if (element->changed_) {
                Draw(*element);
                ShowBalloonFor(*element);
            }
            // The hand cursor shows if any visible, enabled element is in a hover-like state.
            hand = hand || (element->visible_ && element->enabled_ && element->IsHoverLike());
        }
        Desktop().SetHandCursor(hand);
        captured_ = newCapture;
        // A press on no element starts a drag (a window move, or a band in band mode) from the
        // current cursor position.
        if (draggable_ && foreground && down && newCapture == nullptr) {
            dragStart_ = Desktop().CursorPos();
            dragging_ = true;
        }
    }

    Refresh(false);
    // Clicks are dispatched after the refresh, each flag cleared before its handler runs, so a
    // nested MouseEvent from the handler does not fire it again.
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        TSkinButton& element = *elements_[i];
        if (!element.main_.clicked) {
            continue;
        }
        element.main_.clicked = false;
        if (!element.enabled_ || !element.armed_) {
            continue;
        }
        // A false result means the click changes nothing, so nothing is drawn and no handler runs.
        if (!ApplyClickRule(element)) {
            continue;
        }
        Draw(element);
        if (!handler_) {
            continue;
        }
        // A click fired on release sets swallowPress_, so a button still seen down after the
        // handler's modal loop is not taken as a new press.
        if (!down || !foreground) {
            swallowPress_ = !down;
        }
        // A once-only element is disarmed and drawn while its handler runs, so a second click
        // cannot fire it meanwhile; it is rearmed afterwards.
        if (element.once_) {
            element.armed_ = false;
            Draw(element);
            Refresh(false);
            CallHandler(&element);
            if (!*alive) {
                return;
            }
            element.armed_ = true;
            Draw(element);
            Refresh(false);
        } else {
            CallHandler(&element);
            if (!*alive) {
                return;
            }
        }
    }
    Refresh(false);
    if (anythingChanged) {
        StartLeaveTimer();
    }
}

void TSkin::MousePress(int x, int y, bool foreground)
{
    // The button went up before this press, wherever that was seen: the press is the user's, not a button
    // state left over from a handler's modal loop.
    swallowPress_ = false;
    MouseEvent(x, y, true, foreground);
}

// An up report with the window not foreground, which ends any drag.
void TSkin::ResetMouse()
{
    MouseEvent(0, 0, false, false);
}

// Calls the handler without checking visibility or live state; PressDialogButtonForKey checks
// those before calling.
void TSkin::FireButton(std::string_view name)
{
    if (TSkinButton* element = FindButton(name); element != nullptr && handler_) {
        CallHandler(element);
    }
}

// A check element outside any group (groupId_ below 0) toggles. Inside a group, a click on the
// checked member does nothing, and a click on any other makes it the group's only checked member.
bool TSkin::ApplyClickRule(TSkinButton& element)
{
    if (element.kind_ != ElementKind::Check) {
        return element.ApplyClickRule(canvas_);
    }
    if (element.groupId_ < 0) {
        SetCheckedElement(element, !element.checked_);
        return true;
    }
    if (element.checked_) {
        return false;
    }
    SetCheckedElement(element, true);
    return true;
}

// Text shows only while the element is hovered and not pressed, active or clicked. It is the hint
// text when hints are on and do not use the caption; it is the caption when they do, or when hints
// are off but the caption is truncated. A balloon already showing is cancelled rather than
// replaced, so the new one appears on a later report.
void TSkin::ShowBalloonFor(const TSkinButton& element)
{
    const Area& main = element.main_;
    const bool truncatedHint = element.truncated_ && element.hintWhenTruncated_;
    std::string text;
    if (main.hovered && !main.pressed && !main.active && !main.clicked && (element.hintOn_ || truncatedHint)) {
        text = element.hintUsesCaption_ || !element.hintOn_ ? element.caption_ : element.hintText_;
    }
    SkinDesktop& desktop = Desktop();
    if (text.empty() || desktop.IsBalloonShowing() || !owner_ || !image_) {
        if (desktop.IsBalloonShowing()) {
            desktop.CancelBalloon();
        }
        return;
    }
    const QPoint imageOffset = image_->mapTo(owner_->window(), QPoint(0, 0));
    const QPoint ownerOrigin = owner_->window()->mapToGlobal(QPoint(0, 0));
    // The anchor is the element's top centre in the owner window's coordinates. Above one eighth
    // of the primary screen's height, it moves to the element's bottom and the balloon opens
    // downwards.
    QPoint anchor(imageOffset.x() + main.rect.left + main.rect.Width() / 2, imageOffset.y() + main.rect.top);
    BalloonPosition position = BalloonPosition::RightUp;
    if (ownerOrigin.y() + anchor.y() < desktop.PrimaryScreen().height() / 8) {
        anchor.setY(imageOffset.y() + main.rect.bottom);
        position = BalloonPosition::RightDown;
    }
    desktop.ShowBalloon(ownerOrigin + anchor, position, text);
}

void TSkin::StartLeaveTimer()
{
    leaveTimer_.start(kLeaveTimerMs);
}

// Runs on every tick. While the primary button is held, it only keeps polling, so a drag that
// leaves the window is not cut short. Otherwise it sends an up report and stops once the cursor
// leaves the control or the owner's window, or that window is not in the foreground.
void TSkin::LeaveTimerTick()
{
    if (!owner_ || !image_) {
        leaveTimer_.stop();
        return;
    }
    SkinDesktop& desktop = Desktop();
    if (desktop.IsPrimaryButtonDown()) {
        return;
    }
    QWidget* under = desktop.WidgetAt(desktop.CursorPos());
    const bool overImage = under != nullptr && (under == image_ || image_->isAncestorOf(under));
    const bool overOwner = under != nullptr && under->window() == owner_->window();
    if (!overImage || !desktop.IsForeground(owner_->window()) || !overOwner) {
        MouseEvent(0, 0, false, false);
        leaveTimer_.stop();
    }
}

// Spans from the drag start to the current cursor, both mapped into the control, with left not
// above right, then clipped to one pixel inside the control's edges. Example: start (50,80) and
// cursor (10,200) in a 300x150 control give 10,80 to 50,149.
Rect TSkin::BandRect() const
{
    const QPoint start = image_->mapFromGlobal(dragStart_);
    const QPoint now = image_->mapFromGlobal(Desktop().CursorPos());
    Rect band{std::min(start.x(), now.x()), std::min(start.y(), now.y()), std::max(start.x(), now.x()),
              std::max(start.y(), now.y())};
    band.left = std::max(band.left, 1);
    band.top = std::max(band.top, 1);
    band.right = std::min(band.right, image_->width() - 1);
    band.bottom = std::min(band.bottom, image_->height() - 1);
    return band;
}

// Compares the element's middle with the band on each axis, so an element counts as inside once
// the band covers its centre.
bool TSkin::InBand(const TSkinButton& element, const Rect& band) const
{
    const Rect& r = element.rectangle_;
    return r.left + r.Width() / 2 >= band.left && r.right - r.Width() / 2 <= band.right &&
           r.top + r.Height() / 2 >= band.top && r.bottom - r.Height() / 2 <= band.bottom;
}

// Previews the band without changing the selection. Each element is given a report at its top-left
// corner if it lies in the band, or at kNowhere if not, which gives or removes its hover look. A
// checked element inside is drawn unchecked for the moment, and with Ctrl it also loses the hover
// look, showing that it would be deselected. checked_ is then restored.
void TSkin::UpdateBand()
{
    if (!image_) {
        return;
    }
    const Rect band = BandRect();
    const bool control = Desktop().IsControlDown();
    for (const std::unique_ptr<TSkinButton>& element : elements_) {
        if (!element->enabled_ || !element->armed_) {
            continue;
        }
        const bool wasChecked = element->checked_;
        bool inside = InBand(*element, band);
        if (wasChecked && inside) {
            element->checked_ = false;
            Draw(*element);
            if (control) {
                inside = false;
            }
        }
        const MouseInput at = inside ? MouseInput{element->rectangle_.left, element->rectangle_.top, false, true}
                                     : MouseInput{kNowhere, kNowhere, false, true};
        if (element->UpdateStates(at)) {
            Draw(*element);
        }
        element->checked_ = wasChecked;
    }
    Refresh(true);
    image_->SetBand(QRect(band.left, band.top, band.Width(), band.Height()));
}

// Without Ctrl the band replaces the selection; with Ctrl, elements inside toggle and the others
// keep their state. Hover and press are cleared first, and the handler is then told of the change
// with a null element.
void TSkin::FinishBand()
{
    if (!image_) {
        return;
    }
    const Rect band = BandRect();
    const bool control = Desktop().IsControlDown();
    for (const std::unique_ptr<TSkinButton>& element : elements_) {
        if (!element->enabled_ || !element->armed_) {
            continue;
        }
        element->main_.hovered = false;
        element->main_.pressed = false;
        if (InBand(*element, band)) {
            element->checked_ = control ? !element->checked_ : true;
        } else if (!control) {
            element->checked_ = false;
        }
        Draw(*element);
    }
    Refresh(true);
    CallHandler(nullptr);
}

// Copies the element's area from up to four picture files into the canvas's state pictures; an
// empty disable name reuses the normal file. A path equal to the last one used for that state is
// skipped. The path is remembered even when loading fails, so the same file is not tried again
// until another path is given. With wholePicture the file is read at the element's own position,
// otherwise from its top-left corner. Returns whether any pixels were copied.
bool TSkin::ReplaceButtonPictures(std::string_view name, const std::filesystem::path& folder, std::string_view normal,
                                  std::string_view over, std::string_view down, std::string_view disable,
                                  bool wholePicture)
{
    TSkinButton* element = FindButton(name);
    if (element == nullptr) {
        return false;
    }
    const std::array<std::string_view, 4> files = {normal, over, down, disable.empty() ? normal : disable};
    constexpr std::array<StatePicture, 4> targets = {StatePicture::Normal, StatePicture::Over, StatePicture::Down,
                                                     StatePicture::Disable};
    bool changed = false;
    const Rect& area = element->main_.rect;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path path = folder / SkinRelativePath(files[i]);
        if (path == element->replacedPaths_[i]) {
            continue;
        }
        element->replacedPaths_[i] = path;
        const std::optional<core::Bitmap24> picture = core::LoadSkinPicture(path);
        SharedRowPicture* target = canvas_.MutablePicture(targets[i]);
        if (!picture || target == nullptr) {
            continue;
        }
        const int fromX = wholePicture ? area.left : 0;
        const int fromY = wholePicture ? area.top : 0;
        if (!SkinCanvas::Blit(*picture, fromX, fromY, *target, area).IsEmpty()) {
            changed = true;
        }
    }
    if (changed && element->visible_) {
        Draw(*element);
        Refresh(false);
    }
    return changed;
}

// The caption is laid out even when the text is the same, so that it follows new styles; it is
// drawn only when the text changes.
void TSkin::SetCaptionOf(TSkinButton& element, const std::string& text)
{
    element.LayOutCaption(canvas_, text);
    if (text != element.caption_) {
        element.caption_ = text;
        Draw(element);
        Refresh(false);
    }
}

void TSkin::SetCaption(std::string_view name, const std::string& text)
{
    if (TSkinButton* element = FindButton(name)) {
        SetCaptionOf(*element, text);
    }
}

// An empty textArea keeps the current one, and enabled_ is written only when the live state
// disagrees with disabled. When the text changes, SetCaptionOf draws the element; otherwise a
// style change draws it here, so each call draws at most once.
void TSkin::SetCaptionStyleOf(TSkinButton& element, const std::string& text, int alignment,
                              const std::array<FontRecord, 4>& fonts, bool disabled, bool multiLine,
                              bool hitFollowsText, const Rect& textArea)
{
    bool changed = false;
    if (!textArea.IsEmpty() && textArea != element.textArea_) {
        element.textArea_ = textArea;
        changed = true;
    }
    if (multiLine != element.multiLine_) {
        element.multiLine_ = multiLine;
        changed = true;
    }
    if (alignment != element.alignment_) {
        element.alignment_ = alignment;
        changed = true;
    }
    if (fonts != element.fonts_) {
        element.fonts_ = fonts;
        changed = true;
    }
    if (element.IsLive() == disabled) {
        element.enabled_ = !disabled;
        changed = true;
    }
    if (hitFollowsText != element.hitFollowsText_) {
        element.hitFollowsText_ = hitFollowsText;
        changed = true;
    }
    const bool captionChanges = text != element.caption_;
    SetCaptionOf(element, text);
    if (!captionChanges && changed) {
        Draw(element);
        Refresh(false);
    }
}

void TSkin::SetCaptionStyle(std::string_view name, const std::string& text, int alignment,
                            const std::array<FontRecord, 4>& fonts, bool disabled, bool multiLine, bool hitFollowsText,
                            const Rect& textArea)
{
    if (TSkinButton* element = FindButton(name)) {
        SetCaptionStyleOf(*element, text, alignment, fonts, disabled, multiLine, hitFollowsText, textArea);
    }
}

// The same font for all four states.
void TSkin::SetCaptionStyle(std::string_view name, const std::string& text, int alignment, const FontRecord& font,
                            bool disabled, bool multiLine, bool hitFollowsText, const Rect& textArea)
{
    SetCaptionStyle(name, text, alignment, {font, font, font, font}, disabled, multiLine, hitFollowsText, textArea);
}

// The disabled state reuses the normal font.
void TSkin::SetCaptionStyle(std::string_view name, const std::string& text, int alignment, const FontRecord& normal,
                            const FontRecord& over, const FontRecord& down, bool disabled, bool multiLine,
                            bool hitFollowsText, const Rect& textArea)
{
    SetCaptionStyle(name, text, alignment, {normal, over, down, normal}, disabled, multiLine, hitFollowsText, textArea);
}

void TSkin::SetCaptionStyle(std::string_view name, const std::string& text, int alignment, int size, std::uint8_t style,
                            const LookColours& colours, bool disabled, bool multiLine, bool hitFollowsText,
                            const Rect& textArea)
{
    SetCaptionStyle(name, text, alignment, FontsFromColours(size, style, colours), disabled, multiLine, hitFollowsText,
                    textArea);
}

void TSkin::SetCaptionStyle(TSkinButton& element, const std::string& text, int alignment, int size, std::uint8_t style,
                            const LookColours& colours, bool disabled, bool multiLine, bool hitFollowsText,
                            const Rect& textArea)
{
    SetCaptionStyleOf(element, text, alignment, FontsFromColours(size, style, colours), disabled, multiLine,
                      hitFollowsText, textArea);
}

void TSkin::SetHint(std::string_view name, const std::string& text, bool show, bool useCaptionWhenEmpty)
{
    if (TSkinButton* element = FindButton(name)) {
        if (text != element->hintText_) {
            element->hintText_ = text;
        }
        element->hintOn_ = show;
        // The caption stands in for the hint only when that is asked for and no hint text is
        // given.
        element->hintUsesCaption_ = useCaptionWhenEmpty && text.empty();
    }
}

// The member pointer lets one routine set enabled_ or visible_; nothing is drawn when the value is
// unchanged. SetVisible passes beingHidden as true only when hiding.
void TSkin::SetElementFlag(std::string_view name, bool TSkinButton::*flag, bool value, bool beingHidden)
{
    TSkinButton* element = FindButton(name);
    if (element != nullptr && element->*flag != value) {
        element->*flag = value;
        Draw(*element, beingHidden);
        Refresh(false);
    }
}

void TSkin::SetEnabled(std::string_view name, bool enabled)
{
    SetElementFlag(name, &TSkinButton::enabled_, enabled, false);
}

void TSkin::SetEnabled(ElementNames names, bool enabled)
{
    for (std::string_view name : names) {
        SetEnabled(name, enabled);
    }
}

void TSkin::SetEnabled(std::initializer_list<std::string_view> names, bool enabled)
{
    SetEnabled(ElementNames(names.begin(), names.size()), enabled);
}

void TSkin::SetVisible(std::string_view name, bool visible)
{
    SetElementFlag(name, &TSkinButton::visible_, visible, !visible);
}

void TSkin::SetVisible(ElementNames names, bool visible)
{
    for (std::string_view name : names) {
        SetVisible(name, visible);
    }
}

void TSkin::SetVisible(std::initializer_list<std::string_view> names, bool visible)
{
    SetVisible(ElementNames(names.begin(), names.size()), visible);
}

void TSkin::SetDrawWhenHidden(std::string_view name, bool drawWhenHidden)
{
    if (TSkinButton* element = FindButton(name)) {
        element->drawWhenHidden_ = drawWhenHidden;
    }
}

// No-op when unchanged. Any change of a group member, to checked or unchecked, leaves every other
// member of its group unchecked.
void TSkin::SetCheckedElement(TSkinButton& element, bool checked)
{
    if (element.checked_ == checked) {
        return;
    }
    element.checked_ = checked;
    Draw(element);
    if (element.groupId_ >= 0) {
        for (const std::unique_ptr<TSkinButton>& other : elements_) {
            if (other.get() != &element && other->groupId_ == element.groupId_ && other->checked_) {
                other->checked_ = false;
                Draw(*other);
            }
        }
    }
    Refresh(false);
}

void TSkin::SetChecked(std::string_view name, bool checked)
{
    if (TSkinButton* element = FindButton(name)) {
        SetCheckedElement(*element, checked);
    }
}

void TSkin::SetChecked(ElementNames names, bool checked)
{
    for (std::string_view name : names) {
        SetChecked(name, checked);
    }
}

void TSkin::SetChecked(std::initializer_list<std::string_view> names, bool checked)
{
    SetChecked(ElementNames(names.begin(), names.size()), checked);
}

bool TSkin::IsChecked(std::string_view name) const
{
    const TSkinButton* element = FindButton(name);
    return element != nullptr && element->checked_;
}

bool TSkin::IsLive(std::string_view name) const
{
    const TSkinButton* element = FindButton(name);
    return element != nullptr && element->IsLive();
}

bool TSkin::IsMouseOnButton(std::string_view name) const
{
    const TSkinButton* element = FindButton(name);
    return element != nullptr && element->visible_ && element->IsLive() && element->IsHoverLike();
}

// All four state fonts take the colour; with redraw false the screen keeps the old look until the
// element is next drawn.
void TSkin::SetTextColour(std::string_view name, core::Colour colour, bool redraw)
{
    if (TSkinButton* element = FindButton(name)) {
        for (FontRecord& font : element->fonts_) {
            font.colour = colour;
        }
        if (redraw) {
            Draw(*element);
            Refresh(false);
        }
    }
}

void TSkin::SetBackColour(std::string_view name, core::Colour colour, bool redraw)
{
    if (TSkinButton* element = FindButton(name)) {
        element->backColour_ = colour;
        if (redraw) {
            Draw(*element);
            Refresh(false);
        }
    }
}

// Turns the element into a check element; a negative groupId makes it an independent toggle
// through ApplyClickRule.
void TSkin::MakeGroupMember(std::string_view name, int groupId, bool noHoverLook)
{
    if (TSkinButton* element = FindButton(name)) {
        element->kind_ = ElementKind::Check;
        element->groupId_ = groupId;
        element->noHoverLook_ = noHoverLook;
    }
}

void TSkin::MakeGroupMember(ElementNames names, int groupId)
{
    for (std::string_view name : names) {
        MakeGroupMember(name, groupId, false);
    }
}

void TSkin::MakeGroupMember(std::initializer_list<std::string_view> names, int groupId)
{
    MakeGroupMember(ElementNames(names.begin(), names.size()), groupId);
}

// The companion's rectangle is copied at link time, and both names must exist or nothing is
// linked.
void TSkin::LinkCompanion(std::string_view name, std::string_view companionName, bool companionVisible,
                          bool companionClickable, bool companionIgnoresCheckedLook)
{
    TSkinButton* element = FindButton(name);
    TSkinButton* companion = FindButton(companionName);
    if (element == nullptr || companion == nullptr) {
        return;
    }
    element->companionArea_ = companion->rectangle_;
    element->companionName_ = std::string(companionName);
    element->companion_ = companion;
    element->companionClickable_ = companionClickable;
    companion->ignoreCheckedLook_ = companionIgnoresCheckedLook;
    companion->visible_ = companionVisible;
}

// Uses the element's own SetSpinValue, so nothing is drawn here.
void TSkin::MakeSpinBox(std::string_view name, int minimum, int maximum, int value, bool showNumber,
                        const std::string& text)
{
    if (TSkinButton* element = FindButton(name)) {
        element->minimum_ = minimum;
        element->maximum_ = maximum;
        element->showNumber_ = showNumber;
        element->SetUpSpinBox();
        element->SetSpinValue(value, text);
    }
}

void TSkin::SetSpinValue(std::string_view name, int value, const std::string& text)
{
    if (TSkinButton* element = FindButton(name)) {
        element->SetSpinValue(value, text);
        Draw(*element);
        Refresh(false);
    }
}

void TSkin::MakeSlider(std::string_view name, int minimum, int maximum, int position, bool reversed, bool hasThumb,
                       bool thumbSide, int fillLeft, int fillTop, int fillRight, int fillBottom,
                       bool useNormalThumbWhenDisabled)
{
    if (TSkinButton* element = FindButton(name)) {
        element->minimum_ = minimum;
        element->maximum_ = maximum;
        element->position_ = position;
        element->reversed_ = reversed;
        element->hasThumb_ = hasThumb;
        element->fill_ = {fillLeft, fillTop, fillRight, fillBottom};
        element->useNormalThumbWhenDisabled_ = useNormalThumbWhenDisabled;
        element->SetUpSlider(canvas_, thumbSide);
    }
}

// Clamps into minimum to maximum: with 0 and 100, 150 becomes 100. The thumb is not moved while
// its area is captured, so an update from code does not pull it from under a dragging cursor.
void TSkin::SetSliderPosition(std::string_view name, int position)
{
    TSkinButton* element = FindButton(name);
    if (element == nullptr || element->kind_ != ElementKind::Slider) {
        return;
    }
    element->position_ = std::max(element->minimum_, std::min(position, element->maximum_));
    if (element->capturedArea_ != &element->thumb_) {
        element->PlaceThumb();
    }
    Draw(*element);
    Refresh(false);
}

void TSkin::MakePercentBar(std::string_view name, int minimum, int maximum, int value, int threshold, bool showPercent,
                           bool reverse)
{
    if (TSkinButton* element = FindButton(name)) {
        element->kind_ = ElementKind::PercentBar;
        element->minimum_ = minimum;
        element->maximum_ = maximum;
        element->lastValue_ = value;
        element->threshold_ = threshold;
        element->showPercent_ = showPercent;
        element->reverse_ = reverse;
        element->MakePercentCaption();
    }
}

void TSkin::SetPercentRange(std::string_view name, int minimum, int maximum, int value)
{
    if (TSkinButton* element = FindButton(name)) {
        element->minimum_ = minimum;
        element->maximum_ = maximum;
        element->lastValue_ = value;
        element->MakePercentCaption();
        Draw(*element);
        Refresh(false);
    }
}

// An unchanged value skips the redraw; SetPercentRange always redraws.
void TSkin::SetPercentValue(std::string_view name, int value)
{
    TSkinButton* element = FindButton(name);
    if (element != nullptr && element->lastValue_ != value) {
        element->lastValue_ = value;
        element->MakePercentCaption();
        Draw(*element);
        Refresh(false);
    }
}

void TSkin::MakeColourBox(std::string_view name)
{
    if (TSkinButton* element = FindButton(name)) {
        element->kind_ = ElementKind::ColourBox;
    }
}

void TSkin::SetGradient(std::string_view name, bool gradient)
{
    TSkinButton* element = FindButton(name);
    if (element != nullptr && element->gradient_ != gradient) {
        element->gradient_ = gradient;
        Draw(*element);
        Refresh(false);
    }
}

// A key-tint element with the same colour and alpha and no gradient is left alone. Any other call
// sets colour and alpha, turns the gradient off and draws; refresh = false puts off the screen
// update.
void TSkin::SetColour(std::string_view name, core::Colour colour, std::uint8_t alpha, bool refresh)
{
    TSkinButton* element = FindButton(name);
    if (element == nullptr) {
        return;
    }
    if (element->kind_ == ElementKind::KeyTint && element->colour_ == colour && element->alpha_ == alpha &&
        !element->gradient_) {
        return;
    }
    element->colour_ = colour;
    element->alpha_ = alpha;
    element->gradient_ = false;
    Draw(*element);
    if (refresh) {
        Refresh(false);
    }
}

void TSkin::MakeKeyTint(std::string_view name, int alpha)
{
    if (TSkinButton* element = FindButton(name)) {
        element->kind_ = ElementKind::KeyTint;
        element->alpha_ = alpha;
    }
}

// The area element is hidden, and only its rectangle is kept as sourceArea_; a missing area leaves
// a default Rect. The picture element is disabled, so it fires no clicks.
void TSkin::DefinePictureElement(std::string_view name, std::string_view areaName)
{
    TSkinButton* element = FindButton(name);
    if (element == nullptr) {
        return;
    }
    TSkinButton* area = FindButton(areaName);
    if (area != nullptr) {
        area->visible_ = false;
    }
    element->kind_ = ElementKind::Picture;
    element->enabled_ = false;
    element->sourceArea_ = area != nullptr ? area->main_.rect : Rect{};
}

// A path equal to the one shown is skipped; otherwise a forced full refresh follows the new
// picture.
void TSkin::ShowPicture(std::string_view name, const std::filesystem::path& folder, std::string_view file)
{
    TSkinButton* element = FindButton(name);
    if (element == nullptr || element->kind_ != ElementKind::Picture) {
        return;
    }
    const std::filesystem::path path = folder / SkinRelativePath(file);
    if (path == element->picturePath_) {
        return;
    }
    element->ShowPicture(canvas_, path);
    Refresh(true);
}

void TSkin::MakeColourPicker(std::string_view name, bool round, bool noSpectrum)
{
    if (TSkinButton* element = FindButton(name)) {
        element->kind_ = ElementKind::ColourPicker;
        element->round_ = round;
        // A round picker always has no spectrum.
        element->noSpectrum_ = round || noSpectrum;
    }
}

} // namespace skin
