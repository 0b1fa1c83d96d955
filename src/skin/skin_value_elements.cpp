// Spin boxes, sliders and percentage bars: the value kinds of TSkinButton.
#include "core/text.h"
#include "skin/skin_button.h"
#include "skin/skin_canvas.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace skin {
namespace {

// The spin box's arrow column when the description gives no text area.
constexpr int kSpinArrowWidth = 16;

// Limits to [low, high]; a range whose ends are crossed gives low.
int Limit(int value, int low, int high)
{
    // High is tested before low, so for crossed ends such as Limit(5, 10, 3) the value first
    // becomes 3 and then 10.
    if (value > high) {
        value = high;
    }
    return value < low ? low : value;
}

int Truncate(double value)
{
    // The cast cuts toward zero; callers add 0.5 first so that non-negative values round to
    // nearest, e.g. 2.5 + 0.5 = 3.0 gives 3.
    return static_cast<int>(value);
}

// The filled share of a percentage bar, rounded up, 0..100.
int FillPercent(int value, int minimum, int maximum)
{
    // Worked in 64 bits so that maximum minus minimum cannot overflow int, and kept at least 1 so
    // that an empty or crossed range never divides by zero.
    const std::int64_t range = std::max<std::int64_t>(std::int64_t{maximum} - minimum, 1);
    const std::int64_t limited = Limit(value, minimum, maximum);
    // Adding range - 1 before dividing rounds up: with range 0..3 and value 1, (100 + 2) / 3 gives
    // 34.
    return static_cast<int>(std::clamp<std::int64_t>(((limited - minimum) * 100 + range - 1) / range, 0, 100));
}

} // namespace

void TSkinButton::SetUpSpinBox()
{
    kind_ = ElementKind::SpinBox;
    alignment_ = 0;
    Rect text = rectangle_;
    // A text area as wide as the whole rectangle means the description gave none, so the text part
    // ends 16 pixels short of the right edge and the arrows take that column.
    if (textArea_.Width() == rectangle_.Width()) {
        text.right = rectangle_.right - kSpinArrowWidth;
        textArea_ = text;
    } else {
        text.right = textArea_.right;
    }
    textPart_.rect = text;
    // The up arrow takes the extra row of an odd height: top 0 and bottom 21 give a middle of 11,
    // so the up arrow gets 11 rows and the down arrow 10.
    const int middle = rectangle_.bottom - (rectangle_.bottom - rectangle_.top) / 2;
    upPart_.rect = {text.right, rectangle_.top, rectangle_.right, middle};
    downPart_.rect = {text.right, middle, rectangle_.right, rectangle_.bottom};
}

void TSkinButton::SetSpinValue(int value, const std::string& text)
{
    value_ = value < minimum_ ? minimum_ : (value > maximum_ ? maximum_ : value);
    // ApplySpinClick passes empty text, so without showNumber_ an arrow click leaves the caption
    // empty.
    caption_ = showNumber_ ? std::to_string(value_) : text;
}

void TSkinButton::DrawSpinBox(SkinCanvas& canvas)
{
    canvas.Copy(canvas.Normal(), textPart_.rect);
    // An arrow for which ChoosePicture finds no picture is left as the normal picture was drawn.
    for (const Area* part : {&upPart_, &downPart_}) {
        if (const SharedRowPicture* picture = ChoosePicture(canvas, *part)) {
            canvas.Copy(*picture, part->rect);
        }
    }
    if (!caption_.empty()) {
        DrawCaption(canvas, textArea_, fonts_[static_cast<std::size_t>(ChooseLook())],
                    {textArea_, 0, false, textArea_});
    }
}

// Handles at most one part per call, with text first, then up, then down; a text click only sets
// textPartClicked_ and asks for notification.
bool TSkinButton::ApplySpinClick()
{
    textPartClicked_ = false;
    bool notify = false;
    if (textPart_.clicked) {
        textPartClicked_ = true;
        notify = true;
    } else if (upPart_.clicked) {
        // Tested in 64 bits so that value_ + 1 cannot overflow at the int limit; a click at the
        // maximum is dropped and gives no notification.
        if (std::int64_t{value_} + 1 <= maximum_) {
            SetSpinValue(value_ + 1, std::string());
            notify = true;
        }
    } else if (downPart_.clicked) {
        if (std::int64_t{value_} - 1 >= minimum_) {
            SetSpinValue(value_ - 1, std::string());
            notify = true;
        }
    }
    // All three flags are cleared even when a click was ignored, so that a stale click cannot act
    // on a later call.
    textPart_.clicked = false;
    upPart_.clicked = false;
    downPart_.clicked = false;
    return notify;
}

void TSkinButton::SetUpSlider(const SkinCanvas& canvas, bool thumbSide)
{
    kind_ = ElementKind::Slider;
    track_.rect = main_.rect;
    vertical_ = track_.rect.Width() < track_.rect.Height();
    // Gives 0 or 1 for horizontal and 2 or 3 for vertical sliders; the picture read is thumbIndex_
    // * 2, the one that DrawSlider uses for a live slider.
    thumbIndex_ = vertical_ ? (thumbSide ? 3 : 2) : (thumbSide ? 1 : 0);
    const core::Bitmap24* picture = canvas.Thumb(thumbIndex_ * 2);
    thumbWidth_ = picture ? picture->Width() : 0;
    thumbHeight_ = picture ? picture->Height() : 0;
    // A missing or empty thumb picture, or one larger than the track, turns the thumb off; nothing
    // here turns it back on.
    if (thumbWidth_ <= 0 || thumbHeight_ <= 0 || thumbWidth_ > track_.rect.Width() ||
        thumbHeight_ > track_.rect.Height()) {
        hasThumb_ = false;
    }
    if (!hasThumb_) {
        // With zero sizes, PlaceThumb and PositionAtPoint use the whole length of the track.
        thumbWidth_ = 0;
        thumbHeight_ = 0;
    }
    position_ = Limit(position_, minimum_, maximum_);
    PlaceThumb();
}

void TSkinButton::PlaceThumb()
{
    const Rect& track = track_.rect;
    // With an empty track or no range there is nothing to divide by, so the thumb gets an empty
    // rectangle.
    if (track.IsEmpty() || minimum_ >= maximum_) {
        thumb_.rect = {};
        return;
    }
    // A reversed slider mirrors its position: range 0..100 with position 30 is placed as 70.
    const int v = reversed_ ? minimum_ + maximum_ - position_ : position_;
    const int freeLength = (vertical_ ? track.Height() - thumbHeight_ : track.Width() - thumbWidth_);
    const float ratio = static_cast<float>(freeLength) / static_cast<float>(maximum_ - minimum_);
    // The free length is the track minus the thumb: a track 110 wide with a thumb 10 wide, a range
    // of 0..50 and position 12 give a ratio of 2 and an r of 24.
    const int r = Truncate(static_cast<double>(v - minimum_) * ratio + 0.5);
    if (!vertical_) {
        valuePointX_ = track.left + r;
        valuePointY_ = track.top;
    } else {
        valuePointX_ = track.left;
        // A vertical slider counts from the bottom, so its minimum lies at the bottom of the
        // track.
        valuePointY_ = track.bottom - thumbHeight_ - r;
    }
    // A thumbless slider is dragged anywhere on its track.
    thumb_.rect =
        hasThumb_ ? Rect{valuePointX_, valuePointY_, valuePointX_ + thumbWidth_, valuePointY_ + thumbHeight_} : track;
}

// Undoes PlaceThumb: the point is held to the track less half a thumb at each end and scaled by
// range over length, e.g. track 0..110 with thumb 10 gives 5..105, and with range 0..50 an x of 55
// gives 25.
int TSkinButton::PositionAtPoint(int x, int y) const
{
    if (minimum_ >= maximum_) {
        return position_;
    }
    const Rect& track = track_.rect;
    const int half = (vertical_ ? thumbHeight_ : thumbWidth_) / 2;
    const int start = (vertical_ ? track.top : track.left) + half;
    const int end = (vertical_ ? track.bottom : track.right) - half;
    const int length = end - start;
    const int point = std::max(start, std::min(vertical_ ? y : x, end));
    const float ratio = length == 0 ? 1.0f : static_cast<float>(maximum_ - minimum_) / static_cast<float>(length);
    const int distance = vertical_ ? end - point : point - start;
    const int m = Truncate(static_cast<double>(distance) * ratio + 0.5);
    return reversed_ ? maximum_ - m : minimum_ + m;
}

void TSkinButton::QueueDragStep(const MouseInput& input, bool placeThumbOnApply)
{
    // A point that gives the current position queues nothing; otherwise ApplySliderClick later
    // turns the stored point into a position.
    if (PositionAtPoint(input.x, input.y) == position_) {
        return;
    }
    main_.clicked = true;
    dragStepPending_ = true;
    placeThumbOnApply_ = placeThumbOnApply;
    dragPointX_ = input.x;
    dragPointY_ = input.y;
}

bool TSkinButton::UpdateSlider(const MouseInput& input)
{
    const bool wasDragging = capturedArea_ == &thumb_;
    bool changed = false;
    if (wasDragging && !input.down) {
        // The drag ends where the button is let go, also when the pointer ran ahead of the thumb it drags.
        thumb_.active = false;
        thumb_.pressed = false;
        capturedArea_ = nullptr;
        changed = true;
    } else if (UpdateArea(thumb_, input)) {
        changed = true;
        UpdateArea(track_, {input.x, input.y, false, false});
    } else {
        changed = UpdateArea(track_, input);
    }
    const bool dragging = capturedArea_ == &thumb_;
    // While dragging, the thumb follows the pointer centred on it and held inside the track; the
    // queued step does not move it again, since it is already placed here.
    if (wasDragging && dragging && input.down) {
        const Rect& track = track_.rect;
        if (hasThumb_) {
            if (!vertical_) {
                const int left = std::max(track.left, std::min(input.x - thumbWidth_ / 2, track.right - thumbWidth_));
                thumb_.rect = {left, thumb_.rect.top, left + thumbWidth_, thumb_.rect.bottom};
            } else {
                const int top = std::max(track.top, std::min(input.y - thumbHeight_ / 2, track.bottom - thumbHeight_));
                thumb_.rect = {thumb_.rect.left, top, thumb_.rect.right, top + thumbHeight_};
            }
            valuePointX_ = thumb_.rect.left;
            valuePointY_ = thumb_.rect.top;
        } else {
            valuePointX_ = std::max(track.left, std::min(input.x, track.right));
            valuePointY_ = std::max(track.top, std::min(input.y, track.bottom));
        }
        changed = true;
        QueueDragStep(input, false);
    } else if (wasDragging && !dragging) {
        thumb_.clicked = false;
        QueueDragStep(input, true);
    }
    // A track click is kept as a pending click at the pointer and becomes a position, with the
    // thumb placed, in ApplySliderClick.
    if (track_.clicked) {
        track_.clicked = false;
        trackClickPending_ = true;
        main_.clicked = true;
        dragPointX_ = input.x;
        dragPointY_ = input.y;
    }
    return changed;
}

bool TSkinButton::ApplySliderClick()
{
    if (!dragStepPending_ && !trackClickPending_) {
        return false;
    }
    // Read before the flags are cleared below.
    const bool place = trackClickPending_ || placeThumbOnApply_;
    dragStepPending_ = false;
    trackClickPending_ = false;
    placeThumbOnApply_ = false;
    const int position = PositionAtPoint(dragPointX_, dragPointY_);
    // Notifies only when the position really changes, even though a step was pending.
    const bool notify = position != position_;
    position_ = position;
    if (place) {
        PlaceThumb();
    }
    return notify;
}

void TSkinButton::DrawSlider(SkinCanvas& canvas)
{
    const Rect& track = track_.rect;
    canvas.Copy(canvas.Normal(), track);
    Rect fill;
    // With no fill rectangle in the description, the fill runs from the track's left or top edge
    // to the centre of the thumb, or to the drag point when there is no thumb.
    if (fill_.right - fill_.left <= 0 || fill_.bottom - fill_.top <= 0) {
        const int centreX = hasThumb_ ? thumb_.rect.left + thumbWidth_ / 2 : valuePointX_;
        const int centreY = hasThumb_ ? thumb_.rect.top + thumbHeight_ / 2 : valuePointY_;
        fill = vertical_ ? Rect{track.left, track.top, track.right, centreY}
                         : Rect{track.left, track.top, centreX, track.bottom};
    } else {
        const int x = (hasThumb_ ? thumb_.rect.left : valuePointX_) + fill_.left;
        const bool upwards = thumbIndex_ == 1 || thumbIndex_ == 3;
        // The fill rectangle is an offset from the thumb's corner; for thumbs 1 and 3 its vertical
        // offset is taken upwards.
        const int y = (hasThumb_ ? thumb_.rect.top : valuePointY_) + (upwards ? -fill_.top : fill_.top);
        fill = {x, y, x + fill_.right - fill_.left, y + fill_.bottom - fill_.top};
    }
    const bool live = IsLive();
    // A disabled slider draws its fill and thumb only when useNormalThumbWhenDisabled_ is set; its
    // thumb picture is the odd index, and the normal picture is used when that is missing.
    if (live || useNormalThumbWhenDisabled_) {
        if (const SharedRowPicture* down = canvas.Picture(StatePicture::Down)) {
            canvas.Copy(*down, fill);
        }
        if (hasThumb_) {
            std::size_t index = thumbIndex_ * 2 + (live ? 0 : 1);
            if (!live && canvas.Thumb(index) == nullptr && useNormalThumbWhenDisabled_) {
                index = thumbIndex_ * 2;
            }
            if (const core::Bitmap24* thumb = canvas.Thumb(index)) {
                canvas.CopyTransparent(*thumb, thumb_.rect.left, thumb_.rect.top, canvas.ThumbKey(index));
            }
        }
    }
    DrawOwnCaption(canvas);
}

void TSkinButton::MakePercentCaption()
{
    if (!showPercent_) {
        caption_.clear();
        return;
    }
    // A negative last value shows a question mark in place of a percentage.
    if (lastValue_ < 0) {
        caption_ = std::string(1, '?');
        return;
    }
    const std::int64_t range = std::max<std::int64_t>(std::int64_t{maximum_} - minimum_, 1);
    const std::int64_t value = Limit(lastValue_, minimum_, maximum_);
    // Rounds down, unlike FillPercent: with range 0..3 and value 1 the caption reads 33% while the
    // fill covers 34%.
    const std::int64_t percent = std::clamp<std::int64_t>((value - minimum_) * 100 / range, 0, 100);
    caption_ = core::FormatText("%d%%", static_cast<int>(percent));
}

Rect TSkinButton::PercentFill() const
{
    const int percent = FillPercent(lastValue_, minimum_, maximum_);
    Rect fill = main_.rect;
    // A bar taller than wide fills from the bottom (from the top when reversed) and a wider one
    // fills from the left (from the right when reversed); e.g. width 200 at 34% cuts 132, which
    // leaves 68 pixels filled.
    if (fill.Height() > fill.Width()) {
        const int cut = static_cast<int>(std::int64_t{100 - percent} * fill.Height() / 100);
        if (reverse_) {
            fill.bottom -= cut;
        } else {
            fill.top += cut;
        }
    } else {
        const int cut = static_cast<int>(std::int64_t{100 - percent} * fill.Width() / 100);
        if (reverse_) {
            fill.left += cut;
        } else {
            fill.right -= cut;
        }
    }
    return fill;
}

void TSkinButton::DrawPercentBar(SkinCanvas& canvas)
{
    canvas.Copy(canvas.Normal(), rectangle_);
    const Rect fill = PercentFill();
    const Rect& bar = main_.rect;
    const int percent = FillPercent(lastValue_, minimum_, maximum_);
    // The Over picture marks a fill above threshold_; at or below it the Down picture is used.
    const SharedRowPicture* look = canvas.Picture(threshold_ < percent ? StatePicture::Over : StatePicture::Down);
    if (look != nullptr) {
        canvas.Copy(*look, fill);
    }
    if (caption_.empty()) {
        return;
    }
    const FontRecord& font = fonts_[static_cast<std::size_t>(ChooseLook())];
    FontRecord outline = font;
    // Inverts all 24 colour bits; the caption is drawn at four diagonal one-pixel offsets in this
    // colour and then in its own colour on top, which gives it a contrasting rim.
    outline.colour = font.colour ^ 0xFFFFFFu;
    constexpr int kOffsets[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& offset : kOffsets) {
        const Rect moved = {bar.left + offset[0], bar.top + offset[1], bar.right + offset[0], bar.bottom + offset[1]};
        DrawCaption(canvas, bar, outline, {moved, 0, false, bar});
    }
    DrawCaption(canvas, bar, font, {bar, 0, false, bar});
}

} // namespace skin
