// Colour boxes, key tints, picture frames and colour pickers: the colour kinds of TSkinButton.
#include "core/picture.h"
#include "skin/skin_button.h"
#include "skin/skin_canvas.h"

#include <cstdint>

namespace skin {
namespace {

// Key tints with no valid alpha blend at this strength.
constexpr int kDefaultTintAlpha = 100;

std::uint8_t Channel(int value)
{
    // Callers pass shades within 0..255; the cast keeps the low byte.
    return static_cast<std::uint8_t>(value);
}

// A row of colours that runs through segments of 256 shades: the value grows by span / width per column
// and starts the next segment whenever it passes 255.
class ColourCycle
{
public:
    // With span 768 and width 384 the step is 2: shades run 0, 2, ..., 254, then 256 passes 255,
    // so 1 starts segment 1, and the row spans three segments.
    ColourCycle(int span, int width) : step_(width > 0 ? static_cast<double>(span) / width : 0.0) {}

    // The segment and the shade of the next column.
    void Next(int& segment, int& shade)
    {
        if (value_ > 255.0) {
            value_ -= 255.0;
            ++segment_;
        }
        segment = segment_;
        shade = static_cast<int>(value_);
        value_ += step_;
    }

private:
    double step_;
    double value_ = 0.0;
    int segment_ = 0;
};

core::Colour GradientColour(int segment, int e)
{
    // Each segment fades one argument out while the next fades in. Segment ends match the next
    // segment's start, and segment % 3 wraps back to the first.
    switch (segment % 3) {
    case 0:
        return core::MakeColour(Channel(255 - e), 0, Channel(e));
    case 1:
        return core::MakeColour(0, Channel(e), Channel(255 - e));
    default:
        return core::MakeColour(Channel(e), Channel(255 - e), 0);
    }
}

core::Colour SpectrumColour(int segment, int e)
{
    // Six segments of 256 shades fill a span of 1536. Each ends on the value the next starts with,
    // so the row has no jumps.
    switch (segment % 6) {
    case 0:
        return core::MakeColour(255, Channel(e), 0);
    case 1:
        return core::MakeColour(Channel(255 - e), 255, 0);
    case 2:
        return core::MakeColour(0, 255, Channel(e));
    case 3:
        return core::MakeColour(0, Channel(255 - e), 255);
    case 4:
        return core::MakeColour(Channel(e), 0, 255);
    default:
        return core::MakeColour(255, Channel(e), 255);
    }
}

// Fills the area column by column with the colours of a cycle over that span.
void FillCycling(SkinCanvas& canvas, const Rect& area, int span, core::Colour (*colourOf)(int segment, int shade))
{
    // A fresh cycle per fill makes every draw start at segment 0. The lambda ignores its column
    // and relies on one call per column in order.
    ColourCycle cycle(span, area.Width());
    canvas.FillWithRow(area, [&cycle, colourOf](int) {
        int segment = 0;
        int shade = 0;
        cycle.Next(segment, shade);
        return colourOf(segment, shade);
    });
}

} // namespace

void TSkinButton::DrawKindColour(SkinCanvas& canvas)
{
    switch (kind_) {
    case ElementKind::ColourBox:
        if (visible_) {
            DrawColourBox(canvas);
        }
        break;
    case ElementKind::KeyTint:
        // A key tint is applied even while hidden, matching Draw's exception for this kind.
        canvas.Tint(rectangle_, colour_, alpha_ >= 0 && alpha_ <= 255 ? alpha_ : kDefaultTintAlpha);
        break;
    case ElementKind::ColourPicker:
        if (visible_ && !noSpectrum_) {
            DrawSpectrum(canvas);
        }
        break;
    default:
        break;
    }
}

void TSkinButton::DrawColourBox(SkinCanvas& canvas) const
{
    // A gradient takes precedence over the plain colour. kNoColour leaves the skin picture showing
    // through.
    if (gradient_) {
        FillCycling(canvas, textArea_, 768, GradientColour);
    } else if (colour_ != kNoColour) {
        canvas.Fill(textArea_, colour_);
    }
}

void TSkinButton::DrawSpectrum(SkinCanvas& canvas) const
{
    FillCycling(canvas, textArea_, 1536, SpectrumColour);
}

void TSkinButton::ShowPicture(SkinCanvas& canvas, const std::filesystem::path& path)
{
    // The path is stored before loading, so a repeated path is neither reloaded nor retried after
    // a failed load.
    if (path == picturePath_) {
        return;
    }
    picturePath_ = path;
    const std::optional<core::Bitmap24> picture = core::LoadSkinPicture(path);
    if (!picture) {
        // On failure the element shows the Normal picture instead.
        canvas.Copy(canvas.Normal(), rectangle_);
        return;
    }
    const int width = rectangle_.Width();
    const int height = rectangle_.Height();
    Rect source = sourceArea_;
    // A missing source area, or one starting beyond the element's size, means the element-sized
    // block at the picture's origin.
    if (source.IsEmpty() || source.left >= width || source.top >= height) {
        source = {0, 0, width, height};
    }
    Rect dest = rectangle_;
    if (picture->Width() < dest.Width()) {
        dest.right = dest.left + picture->Width();
    }
    if (picture->Height() < dest.Height()) {
        dest.bottom = dest.top + picture->Height();
    }
    if (source.Width() < dest.Width()) {
        dest.right = dest.left + source.Width();
    } else if (picture->Width() < source.right) {
        source.left -= source.right - picture->Width();
        source.right = picture->Width();
    }
    if (source.Height() < dest.Height()) {
        dest.bottom = dest.top + source.Height();
    } else if (picture->Height() < source.bottom) {
        source.top -= source.bottom - picture->Height();
        source.bottom = picture->Height();
    }
    canvas.CopyFrom(*picture, source.left, source.top, dest);
}

bool TSkinButton::ApplyClickRule(const SkinCanvas& canvas)
{
    switch (kind_) {
    case ElementKind::SpinBox:
        return ApplySpinClick();
    case ElementKind::Slider:
        return ApplySliderClick();
    case ElementKind::PercentBar:
        return false;
    case ElementKind::ColourPicker:
        // Reads the surface at the pointer position UpdateStates last recorded.
        pickedColour_ = canvas.Surface().PixelAt(lastX_, lastY_);
        return true;
    default:
        return true;
    }
}

} // namespace skin
