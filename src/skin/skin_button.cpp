/*
 * TSkinButton turns mouse events into per-area hover, press and click flags, and draws its state
 * onto a SkinCanvas. UpdateStates runs UpdateArea over the main area and, for spin boxes and
 * sliders, over their parts, where the first part to go active holds capture in capturedArea_
 * until it is released. Draw then uses those flags through ChoosePicture and ChooseLook to pick
 * the state picture and caption font, and lets the value and colour kinds draw over it.
 * LayOutCaption can shrink the main area to the measured text, which HitTest then uses, and it
 * sets truncated_, which keeps a disabled element hoverable.
 */
#include "skin/skin_button.h"

#include "skin/skin_canvas.h"

#include <algorithm>
#include <cmath>

namespace skin {

TSkinButton::TSkinButton(const LoadedElement& element)
    : name_(element.layout.name), backColour_(element.background), textArea_(element.layout.textArea),
      slantLeft_(element.layout.slantLeft), slantRight_(element.layout.slantRight),
      rectangle_(element.layout.rectangle), once_(element.layout.once)
{
    // The hit area starts as the whole element; LayOutCaption may later narrow it to the caption.
    main_.rect = rectangle_;
    // Captions contrast with the element until a window sets their colours.
    for (FontRecord& font : fonts_) {
        // XOR flips all 24 colour bits, so a background of 0x202020 gives captions of 0xDFDFDF.
        font.colour = element.background ^ 0xFFFFFFu;
    }
}

bool TSkinButton::HitTest(const Area& area, int x, int y) const
{
    const Rect& r = area.rect;
    // An area with no width or height never hits; this is how LayOutCaption's empty main rect
    // disables hits.
    if (r.right == r.left || r.bottom == r.top) {
        return false;
    }
    const bool isMain = &area == &main_;
    if (isMain && kind_ == ElementKind::ColourPicker && round_) {
        if (!r.Contains(x, y)) {
            return false;
        }
        // Round colour pickers hit only inside a circle. For a 21x21 rect at the origin the centre
        // is (10,10) and the radius is 10 - 1 = 9, so (19,10) hits and (20,10) does not.
        const double dx = x - (r.left + r.Width() / 2);
        const double dy = y - (r.top + r.Height() / 2);
        return static_cast<int>(std::sqrt(dx * dx + dy * dy)) <= std::min(r.Width(), r.Height()) / 2 - 1;
    }
    if (isMain && IsSlanted()) {
        if (y < r.top || y >= r.bottom) {
            return false;
        }
        // Rows come from the area, but the horizontal edges come from the full element rectangle
        // and its slants.
        const RowEdges edges = SlantRowEdges(rectangle_, slantLeft_, slantRight_, y);
        return edges.left <= x && x < edges.right;
    }
    if (r.Contains(x, y)) {
        return true;
    }
    // With companionClickable_, the companion rectangle also counts as the main area; if a
    // companion element is linked, the point must also lie in that element's own main area.
    if (isMain && companionClickable_ && !companionArea_.IsEmpty() && companionArea_.Contains(x, y)) {
        return companion_ == nullptr || companion_->main_.rect.Contains(x, y);
    }
    return false;
}

bool TSkinButton::UpdateArea(Area& area, const MouseInput& input)
{
    const bool isMain = &area == &main_;
    // While one part holds capture, the other parts ignore input; the main area is always updated.
    if (capturedArea_ != nullptr && !isMain && &area != capturedArea_) {
        return false;
    }
    bool changed = false;
    // A truncated element still gets hover when not live, so its hint can show, but pressing below
    // also needs IsLive.
    if (input.foreground && visible_ && (IsLive() || truncated_) && HitTest(area, input.x, input.y)) {
        if (!area.hovered) {
            area.hovered = true;
            changed = true;
        }
        if (area.pressed) {
            // A release inside an area that was pressed inside becomes a pending click.
            if (!input.down && area.active) {
                area.active = false;
                area.pressed = false;
                area.clicked = true;
                changed = true;
            }
        } else if (input.down && IsLive()) {
            area.pressed = true;
            area.active = true;
            changed = true;
        }
    } else {
        // Leaving clears hover and press. active survives while the button stays down in the
        // foreground, so a captured part keeps its capture when dragged outside.
        if (area.pressed || area.hovered) {
            area.pressed = false;
            area.hovered = false;
            changed = true;
        }
        if (!input.down || !input.foreground) {
            area.active = false;
        }
    }
    // Only parts take capture. The first part to go active holds it until it goes inactive.
    if (!isMain) {
        if (capturedArea_ == &area && !area.active) {
            capturedArea_ = nullptr;
        } else if (capturedArea_ == nullptr && area.active) {
            capturedArea_ = &area;
        }
    }
    return changed;
}

bool TSkinButton::UpdateStates(const MouseInput& input)
{
    bool changed = UpdateArea(main_, input);
    if (kind_ == ElementKind::SpinBox) {
        // Each part is updated into its own variable before combining, because a short-circuiting
        // || would skip updating the later parts.
        const bool text = UpdateArea(textPart_, input);
        const bool up = UpdateArea(upPart_, input);
        const bool down = UpdateArea(downPart_, input);
        changed = changed || text || up || down;
    } else if (kind_ == ElementKind::Slider) {
        const bool slider = UpdateSlider(input);
        changed = changed || slider;
    }
    // The last pointer position is kept so ApplyClickRule can sample the colour picker's pixel
    // there.
    lastX_ = input.x;
    lastY_ = input.y;
    changed_ = changed;
    return changed;
}

const SharedRowPicture* TSkinButton::ChoosePicture(const SkinCanvas& canvas, const Area& area) const
{
    // Precedence runs hidden, checked, disabled, pressed, hovered. The Down and Over lookups can
    // return null when the skin lacks them, and Draw then copies nothing.
    const SharedRowPicture* normal = &canvas.Normal();
    if (!visible_) {
        const SharedRowPicture* hide = canvas.Picture(StatePicture::Hide);
        return hide ? hide : normal;
    }
    if (checked_ && !ignoreCheckedLook_) {
        return canvas.Picture(StatePicture::Down);
    }
    if (!IsLive()) {
        const SharedRowPicture* disable = canvas.Picture(StatePicture::Disable);
        return disable ? disable : normal;
    }
    if (area.hovered && area.pressed) {
        return canvas.Picture(StatePicture::Down);
    }
    if (area.hovered) {
        return kind_ == ElementKind::Check && noHoverLook_ ? normal : canvas.Picture(StatePicture::Over);
    }
    return normal;
}

Look TSkinButton::ChooseLook() const
{
    // Unlike ChoosePicture, disabled wins over checked here. The result indexes fonts_, whose four
    // entries follow the Look order.
    if (!IsLive()) {
        return Look::Disabled;
    }
    if (checked_) {
        return Look::Down;
    }
    if (!main_.hovered) {
        return Look::Normal;
    }
    return main_.pressed ? Look::Down : Look::Over;
}

bool TSkinButton::IsHoverLike() const
{
    return main_.pressed || main_.hovered || main_.active || main_.clicked;
}

void TSkinButton::Draw(SkinCanvas& canvas, bool beingHidden)
{
    // Picture elements draw through ShowPicture instead.
    if (kind_ == ElementKind::Picture) {
        return;
    }
    // Hidden elements are skipped unless they draw while hidden, are key tints, or are being drawn
    // once with their hidden look.
    if (!visible_ && !drawWhenHidden_ && kind_ != ElementKind::KeyTint && !beingHidden) {
        return;
    }
    // Value kinds draw their own parts only while visible; when hidden they fall through to the
    // Hide picture below.
    const bool ownParts =
        visible_ && (kind_ == ElementKind::SpinBox || kind_ == ElementKind::Slider || kind_ == ElementKind::PercentBar);
    if (ownParts) {
        if (kind_ == ElementKind::SpinBox) {
            DrawSpinBox(canvas);
        } else if (kind_ == ElementKind::Slider) {
            DrawSlider(canvas);
        } else {
            DrawPercentBar(canvas);
        }
    } else {
        if (const SharedRowPicture* picture = ChoosePicture(canvas, main_)) {
            if (IsSlanted()) {
                canvas.CopySlanted(*picture, rectangle_, slantLeft_, slantRight_);
            } else {
                canvas.Copy(*picture, rectangle_);
            }
        }
        DrawOwnCaption(canvas);
    }
    // Colour overlays and the companion are drawn after the base picture so they stay on top.
    DrawKindColour(canvas);
    if (!companionArea_.IsEmpty()) {
        DrawCompanion(canvas);
    }
    canvas.MarkDirty(rectangle_);
}

void TSkinButton::DrawCaption(SkinCanvas& canvas, const Rect& area, const FontRecord& font,
                              const CaptionLayout& layout) const
{
    // The image shares the surface's pixels, so the caption is drawn straight onto the surface.
    QImage surface = canvas.SurfaceImage();
    skin::DrawCaption(surface, CaptionFont(canvas.FontFace(), font), font.colour, QString::fromStdString(caption_),
                      layout);
    canvas.MarkDirty(area);
}

void TSkinButton::DrawOwnCaption(SkinCanvas& canvas) const
{
    if (caption_.empty() || !visible_) {
        return;
    }
    DrawCaption(canvas, textArea_, fonts_[static_cast<std::size_t>(ChooseLook())],
                {textArea_, alignment_, multiLine_, textArea_});
}

void TSkinButton::DrawCompanion(SkinCanvas& canvas)
{
    const SharedRowPicture* picture = nullptr;
    // The companion area mirrors this element's state; checked shows Down unless the linked
    // companion ignores its checked look.
    if (checked_ && (companion_ == nullptr || !companion_->ignoreCheckedLook_)) {
        picture = canvas.Picture(StatePicture::Down);
    } else if (!IsLive() || !main_.hovered) {
        picture = &canvas.Normal();
    } else if (!main_.pressed) {
        picture = canvas.Picture(StatePicture::Over);
    } else {
        picture = canvas.Picture(StatePicture::Down);
    }
    if (picture != nullptr) {
        canvas.Copy(*picture, companionArea_);
    }
    if (kind_ == ElementKind::KeyTint) {
        // Out-of-range alpha (including the default of -1) becomes 100.
        canvas.Tint(companionArea_, colour_, alpha_ >= 0 && alpha_ <= 255 ? alpha_ : 100);
    }
    if (companion_ != nullptr && !companion_->caption_.empty()) {
        const TSkinButton& other = *companion_;
        // The companion's caption uses the companion's fonts but is indexed by this element's
        // look.
        other.DrawCaption(canvas, other.textArea_, other.fonts_[static_cast<std::size_t>(ChooseLook())],
                          {other.textArea_, other.alignment_, other.multiLine_, other.textArea_});
    }
}

void TSkinButton::LayOutCaption(const SkinCanvas& canvas, const std::string& text)
{
    const QFont font = CaptionFont(canvas.FontFace(), fonts_[static_cast<std::size_t>(ChooseLook())]);
    const QString shown = QString::fromStdString(text);
    // Centred text of width 40 in a text area spanning 0..100 gives a hit box spanning 30..70.
    // Left or right alignment stretches it from the element edge to the text plus kAlignMargin,
    // and the result is clipped to the element.
    if (!hitFollowsText_) {
        main_.rect = rectangle_;
    } else if (!text.empty()) {
        const QSize size = MeasureCaption(font, shown, textArea_.Width(), multiLine_);
        Rect hit;
        hit.top = textArea_.top + (textArea_.Height() - size.height()) / 2;
        hit.bottom = hit.top + size.height();
        if (alignment_ == 0) {
            hit.left = textArea_.left + (textArea_.Width() - size.width()) / 2;
            hit.right = hit.left + size.width();
        } else if (alignment_ < 0) {
            hit.left = rectangle_.left;
            hit.right = textArea_.left + kAlignMargin + size.width();
        } else {
            hit.left = textArea_.right - kAlignMargin - size.width();
            hit.right = rectangle_.right;
        }
        main_.rect = {std::max(hit.left, rectangle_.left), std::max(hit.top, rectangle_.top),
                      std::min(hit.right, rectangle_.right), std::min(hit.bottom, rectangle_.bottom)};
    } else if (alignment_ == 0 || textArea_ == rectangle_) {
        main_.rect = {};
    } else if (alignment_ < 0) {
        main_.rect = {rectangle_.left, textArea_.top, textArea_.left, textArea_.bottom};
    } else {
        main_.rect = {textArea_.right, textArea_.top, rectangle_.right, textArea_.bottom};
    }

    truncated_ = false;
    if (hintWhenTruncated_ && !text.empty()) {
        const Rect area = AlignedArea(textArea_, alignment_);
        const QSize size = MeasureCaption(font, shown, area.Width(), multiLine_);
        // The caption counts as truncated when it is wider than the aligned area or, for
        // multi-line text, taller than it.
        truncated_ = size.width() > area.Width() || (multiLine_ && size.height() > area.Height());
    }
}

} // namespace skin
