#pragma once

#include "core/bitmap24.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace skin {

// A skin picture whose pixel rows are shared with every other one that holds the same row. A skin's state
// pictures differ from its "Normal" picture only across its elements, and the pages of the keyboard models
// are much alike, so each distinct row is kept in memory once however many pictures show it. A row written
// through MutableRow becomes this picture's own first; the others keep what they showed.
class SharedRowPicture
{
public:
    SharedRowPicture() = default;
    explicit SharedRowPicture(const core::Bitmap24& picture);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Pixels blue, green, red; no padding. The row must lie in the picture.
    const std::uint8_t* Row(int y) const { return rows_[static_cast<std::size_t>(y)].get(); }
    std::uint8_t* MutableRow(int y);

    // Coordinates outside the picture read 0.
    core::Colour PixelAt(int x, int y) const;
    core::Bitmap24 ToBitmap() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::shared_ptr<std::uint8_t[]>> rows_;
    // Rows copied for writing, which are in no pool and may be written in place while no copy shares them.
    std::vector<bool> own_;
};

} // namespace skin
