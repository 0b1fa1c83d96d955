#pragma once

#include "core/bitmap24.h"
#include "skin/skin_description.h"
#include "skin/skin_loader.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace skin {

// A skin's pictures and its drawing surface (a 24-bit copy of "Normal" on which the elements are composed),
// with the pixel operations the elements draw with. Every operation clips to the pictures and the surface.
class SkinCanvas
{
public:
    explicit SkinCanvas(SkinFiles files);

    const SkinFiles& Files() const { return files_; }
    // The state picture, or none when the skin lacks it.
    const SharedRowPicture* Picture(StatePicture which) const;
    const SharedRowPicture& Normal() const { return files_.Normal(); }
    // A state picture to paint into; none when the skin lacks it.
    SharedRowPicture* MutablePicture(StatePicture which);
    const core::Bitmap24* Thumb(std::size_t index) const;
    core::Colour ThumbKey(std::size_t index) const { return files_.thumbKeys[index]; }
    // The colour mask when it is at least as large as the surface.
    const SharedRowPicture* UsableColourMask() const;

    core::Bitmap24& Surface() { return surface_; }
    const core::Bitmap24& Surface() const { return surface_; }
    // A QImage over the surface's own pixels (no copy); valid while the canvas lives.
    QImage SurfaceImage();

    // Copies from a picture at (fromX, fromY) onto the rectangle to of another picture, clipped to both;
    // returns the part of to that changed.
    static Rect Blit(const core::Bitmap24& from, int fromX, int fromY, SharedRowPicture& onto, const Rect& to);

    // Copies the rectangle of a picture onto the surface at the same place.
    void Copy(const SharedRowPicture& from, const Rect& area);
    // Copies from a picture at (fromX, fromY) onto the surface's rectangle.
    void CopyFrom(const core::Bitmap24& from, int fromX, int fromY, const Rect& to);
    void CopyFrom(const SharedRowPicture& from, int fromX, int fromY, const Rect& to);
    // Copies a slanted element row by row within its slanted edges.
    void CopySlanted(const SharedRowPicture& from, const Rect& area, int slantLeft, int slantRight);
    // Copies a picture with its top-left at (x, y), leaving out pixels of the transparent colour.
    void CopyTransparent(const core::Bitmap24& from, int x, int y, core::Colour transparent);
    // Computes the first row of the area with colourAt(column) and copies it to every row.
    void FillWithRow(const Rect& area, const std::function<core::Colour(int column)>& colourAt);
    void Fill(const Rect& area, core::Colour colour);
    // Blends a colour into the pixels of the area that a tint shows on (see TintsAt).
    void Tint(const Rect& area, core::Colour colour, int alpha);

    // The surface changed in the area since the last refresh.
    void MarkDirty(const Rect& area);
    bool IsDirty() const { return dirty_; }
    const Rect& DirtyArea() const { return dirtyArea_; }
    void ClearDirty();

    const QString& FontFace() const { return fontFace_; }
    std::uint8_t FontCharset() const { return fontCharset_; }
    void SetFontFace(const QString& face) { fontFace_ = face; }
    void SetFontCharset(std::uint8_t charset) { fontCharset_ = charset; }

    // The part of the area that lies on the surface.
    Rect ClipToSurface(const Rect& area) const;

private:
    SkinFiles files_;
    core::Bitmap24 surface_;
    bool dirty_ = false;
    Rect dirtyArea_;
    QString fontFace_;
    std::uint8_t fontCharset_ = 1;
};

} // namespace skin
