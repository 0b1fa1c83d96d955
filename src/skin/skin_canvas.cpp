/*
 * Composes the skin's drawing surface, a 24-bit copy of the Normal picture with three bytes per
 * pixel, from the state pictures, thumbs and fills. Copies run through PlanBlit, which clips the
 * target to both pictures while keeping source and target pixels aligned, and CopyPlanned then
 * copies whole row spans. Each operation on the surface reports what it changed to MarkDirty,
 * which grows one bounding rectangle until ClearDirty. Tint blends a colour only into dark pixels,
 * judged either by the colour mask at the same coordinates or by the surface pixel itself.
 */
#include "skin/skin_canvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace skin {
namespace {

Rect Intersect(const Rect& a, const Rect& b)
{
    // When the rectangles do not overlap, the result has right <= left or bottom <= top, so row
    // and column loops over it run zero times.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

template <class Picture> Rect Bounds(const Picture& picture)
{
    return {0, 0, picture.Width(), picture.Height()};
}

// Where a copy from a picture at (fromX, fromY) onto the rectangle to lands once clipped to both pictures
// (dest), and the picture's pixel that lands on dest's top left.
struct BlitPlan
{
    Rect dest;
    int sourceLeft = 0;
    int sourceTop = 0;
};

// For example, with to = {-5,0,20,10}, fromX = 3 and a 25-pixel-wide source, the first clip gives
// dest {0,0,20,10} and sourceLeft 3 + 5 = 8. The source span 8..28 is then clipped to 8..25, so
// dest shrinks to {0,0,17,10}.
BlitPlan PlanBlit(const Rect& fromBounds, int fromX, int fromY, const Rect& ontoBounds, const Rect& to)
{
    // Clip the destination to both pictures, keeping source and destination aligned.
    Rect dest = Intersect(to, ontoBounds);
    const int sourceLeft = fromX + (dest.left - to.left);
    const int sourceTop = fromY + (dest.top - to.top);
    const Rect inPicture =
        Intersect({sourceLeft, sourceTop, sourceLeft + dest.Width(), sourceTop + dest.Height()}, fromBounds);
    dest = {dest.left + (inPicture.left - sourceLeft), dest.top + (inPicture.top - sourceTop),
            dest.left + (inPicture.right - sourceLeft), dest.top + (inPicture.bottom - sourceTop)};
    return {dest, inPicture.left, inPicture.top};
}

// Copies the planned pixels; targetRow gives the row of the destination to write.
template <class Picture, class TargetRow>
Rect CopyPlanned(const Picture& from, const BlitPlan& plan, TargetRow targetRow)
{
    if (plan.dest.IsEmpty()) {
        return {};
    }
    // Each pixel is three bytes, so offsets and lengths are scaled by 3.
    const std::size_t bytes = static_cast<std::size_t>(plan.dest.Width()) * 3;
    for (int y = plan.dest.top; y < plan.dest.bottom; ++y) {
        std::memcpy(targetRow(y) + plan.dest.left * 3,
                    from.Row(plan.sourceTop + (y - plan.dest.top)) + plan.sourceLeft * 3, bytes);
    }
    return plan.dest;
}

// A tint shows where the colour mask is dark, or without a mask where the picture itself is dark.
constexpr int kMaskDark = 10;
constexpr int kSurfaceDark = 50;

bool AllAtMost(const std::uint8_t* pixel, int limit)
{
    return pixel[0] <= limit && pixel[1] <= limit && pixel[2] <= limit;
}

} // namespace

// surface_ is declared after files_, so it is built from the already-moved files.
SkinCanvas::SkinCanvas(SkinFiles files) : files_(std::move(files)), surface_(files_.Normal().ToBitmap()) {}

const SharedRowPicture* SkinCanvas::Picture(StatePicture which) const
{
    const std::optional<SharedRowPicture>& picture = files_.pictures[static_cast<std::size_t>(which)];
    return picture ? &*picture : nullptr;
}

SharedRowPicture* SkinCanvas::MutablePicture(StatePicture which)
{
    std::optional<SharedRowPicture>& picture = files_.pictures[static_cast<std::size_t>(which)];
    return picture ? &*picture : nullptr;
}

const core::Bitmap24* SkinCanvas::Thumb(std::size_t index) const
{
    if (index >= files_.thumbs.size() || !files_.thumbs[index]) {
        return nullptr;
    }
    return &*files_.thumbs[index];
}

const SharedRowPicture* SkinCanvas::UsableColourMask() const
{
    const SharedRowPicture* mask = Picture(StatePicture::ColorMask);
    // Tint reads mask rows at surface coordinates, so a mask smaller than the surface is not used.
    if (mask && mask->Width() >= surface_.Width() && mask->Height() >= surface_.Height()) {
        return mask;
    }
    return nullptr;
}

QImage SkinCanvas::SurfaceImage()
{
    // Passing the stride respects row padding, and BGR888 matches the blue-first byte order used
    // throughout this file.
    return QImage(surface_.Data(), surface_.Width(), surface_.Height(), static_cast<qsizetype>(surface_.Stride()),
                  QImage::Format_BGR888);
}

Rect SkinCanvas::ClipToSurface(const Rect& area) const
{
    return Intersect(area, Bounds(surface_));
}

void SkinCanvas::Copy(const SharedRowPicture& from, const Rect& area)
{
    CopyFrom(from, area.left, area.top, area);
}

Rect SkinCanvas::Blit(const core::Bitmap24& from, int fromX, int fromY, SharedRowPicture& onto, const Rect& to)
{
    // Blit writes into another picture, not the surface, so it returns the changed part instead of
    // marking the surface dirty.
    return CopyPlanned(from, PlanBlit(Bounds(from), fromX, fromY, Bounds(onto), to),
                       [&onto](int y) { return onto.MutableRow(y); });
}

void SkinCanvas::CopyFrom(const core::Bitmap24& from, int fromX, int fromY, const Rect& to)
{
    MarkDirty(CopyPlanned(from, PlanBlit(Bounds(from), fromX, fromY, Bounds(surface_), to),
                          [this](int y) { return surface_.Row(y); }));
}

void SkinCanvas::CopyFrom(const SharedRowPicture& from, int fromX, int fromY, const Rect& to)
{
    MarkDirty(CopyPlanned(from, PlanBlit(Bounds(from), fromX, fromY, Bounds(surface_), to),
                          [this](int y) { return surface_.Row(y); }));
}

void SkinCanvas::CopySlanted(const SharedRowPicture& from, const Rect& area, int slantLeft, int slantRight)
{
    // Source and surface share coordinates; each row is clamped to column 0 and to the widths of
    // both pictures.
    const Rect rows = Intersect(Intersect(area, Bounds(surface_)), Bounds(from));
    for (int y = rows.top; y < rows.bottom; ++y) {
        const RowEdges edges = SlantRowEdges(area, slantLeft, slantRight, y);
        const int left = std::max({edges.left, 0});
        const int right = std::min({edges.right, surface_.Width(), from.Width()});
        if (right > left) {
            std::memcpy(surface_.Row(y) + left * 3, from.Row(y) + left * 3, static_cast<std::size_t>(right - left) * 3);
        }
    }
    // A negative slantLeft or a positive slantRight can reach past the element rectangle, so the
    // dirty area is widened by those amounts.
    MarkDirty(ClipToSurface(
        {area.left + std::min(slantLeft, 0), area.top, area.right + std::max(slantRight, 0), area.bottom}));
}

void SkinCanvas::CopyTransparent(const core::Bitmap24& from, int x, int y, core::Colour transparent)
{
    const Rect dest = ClipToSurface({x, y, x + from.Width(), y + from.Height()});
    // The key is laid out in the pixels' byte order so raw bytes can be compared directly.
    const std::uint8_t key[3] = {core::BlueOf(transparent), core::GreenOf(transparent), core::RedOf(transparent)};
    for (int row = dest.top; row < dest.bottom; ++row) {
        const std::uint8_t* source = from.Row(row - y);
        std::uint8_t* target = surface_.Row(row);
        for (int column = dest.left; column < dest.right; ++column) {
            const std::uint8_t* pixel = source + (column - x) * 3;
            if (pixel[0] != key[0] || pixel[1] != key[1] || pixel[2] != key[2]) {
                std::memcpy(target + column * 3, pixel, 3);
            }
        }
    }
    MarkDirty(dest);
}

void SkinCanvas::FillWithRow(const Rect& area, const std::function<core::Colour(int column)>& colourAt)
{
    const Rect dest = ClipToSurface(area);
    if (dest.IsEmpty()) {
        return;
    }
    // colourAt is called exactly once per visible column, left to right, which FillCycling's
    // stateful callback relies on. It receives the column relative to the unclipped area.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(dest.Width()) * 3);
    for (int column = dest.left; column < dest.right; ++column) {
        const core::Colour colour = colourAt(column - area.left);
        std::uint8_t* pixel = row.data() + (column - dest.left) * 3;
        pixel[0] = core::BlueOf(colour);
        pixel[1] = core::GreenOf(colour);
        pixel[2] = core::RedOf(colour);
    }
    for (int y = dest.top; y < dest.bottom; ++y) {
        std::memcpy(surface_.Row(y) + dest.left * 3, row.data(), row.size());
    }
    MarkDirty(dest);
}

void SkinCanvas::Fill(const Rect& area, core::Colour colour)
{
    FillWithRow(area, [colour](int) { return colour; });
}

void SkinCanvas::Tint(const Rect& area, core::Colour colour, int alpha)
{
    const Rect dest = ClipToSurface(area);
    const SharedRowPicture* mask = UsableColourMask();
    // alpha is expected in 0..255; the callers shown replace other values with 100.
    const auto strength = static_cast<unsigned>(alpha);
    const unsigned keep = 255u - strength;
    const unsigned tint[3] = {strength * core::BlueOf(colour), strength * core::GreenOf(colour),
                              strength * core::RedOf(colour)};
    for (int y = dest.top; y < dest.bottom; ++y) {
        std::uint8_t* row = surface_.Row(y);
        const std::uint8_t* maskRow = mask ? mask->Row(y) : nullptr;
        for (int x = dest.left; x < dest.right; ++x) {
            std::uint8_t* pixel = row + x * 3;
            const bool tinted = maskRow ? AllAtMost(maskRow + x * 3, kMaskDark) : AllAtMost(pixel, kSurfaceDark);
            if (tinted) {
                // Each channel becomes (alpha*colour + (255-alpha)*pixel) >> 8. With alpha 100, a
                // colour channel of 255 over a pixel of 0 gives 25500 >> 8 = 99.
                pixel[0] = static_cast<std::uint8_t>((tint[0] + keep * pixel[0]) >> 8);
                pixel[1] = static_cast<std::uint8_t>((tint[1] + keep * pixel[1]) >> 8);
                pixel[2] = static_cast<std::uint8_t>((tint[2] + keep * pixel[2]) >> 8);
            }
        }
    }
    MarkDirty(dest);
}

void SkinCanvas::MarkDirty(const Rect& area)
{
    const Rect clipped = ClipToSurface(area);
    // Empty areas are ignored so they cannot shrink or reset the accumulated box.
    if (clipped.IsEmpty()) {
        return;
    }
    // The union is a bounding box: {0,0,10,10} plus {20,5,30,8} gives {0,0,30,10}.
    dirtyArea_ = dirty_ ? Rect{std::min(dirtyArea_.left, clipped.left), std::min(dirtyArea_.top, clipped.top),
                               std::max(dirtyArea_.right, clipped.right), std::max(dirtyArea_.bottom, clipped.bottom)}
                        : clipped;
    dirty_ = true;
}

void SkinCanvas::ClearDirty()
{
    dirty_ = false;
    dirtyArea_ = {};
}

} // namespace skin
