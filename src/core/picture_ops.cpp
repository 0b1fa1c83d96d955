/*
 * Pixel operations on 24-bit bitmaps: blending two pictures, a box blur, reading or writing one
 * pixel, and an area-averaging stretch. BoxBlur reads a copy of the old pixels and keeps running
 * column sums plus a sliding sum along each row, so the cost per pixel does not grow with the
 * radius. StretchHalftone builds integer weights per axis with MakeAxis, stretches each needed
 * source row horizontally once into a small cache, and combines cached rows vertically, all in
 * integer arithmetic.
 */
#include "core/picture_ops.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace core {

namespace {

// Caps the window at 51 x 51 pixels, which also keeps each 32-bit column sum small (at most 51 x
// 255).
constexpr int kMaxBlurRadius = 25;

// How one axis of a half-tone stretch maps: destination pixel d covers the source pixels from first[d]
// on, with integer shares (a source pixel spans the destination length, a destination pixel the source
// length, so the shares of each destination pixel add up to the source length).
struct AxisWeights
{
    std::vector<int> first;
    std::vector<std::size_t> start; // into weights; start[d + 1] - start[d] pixels for d
    std::vector<std::uint64_t> weights;
};

// Places both lengths on a common scale: destination pixel d spans [d * sl, d * sl + sl) and
// source pixel i spans [i * dl, (i + 1) * dl); each weight is their overlap. For sl = 3, dl = 2,
// pixel 0 takes source 0 and 1 with weights 2 and 1, pixel 1 takes source 1 and 2 with 1 and 2.
AxisWeights MakeAxis(int sourceLength, int destinationLength)
{
    AxisWeights axis;
    axis.first.reserve(static_cast<std::size_t>(destinationLength));
    axis.start.reserve(static_cast<std::size_t>(destinationLength) + 1);
    const auto sl = static_cast<std::int64_t>(sourceLength);
    const auto dl = static_cast<std::int64_t>(destinationLength);
    for (std::int64_t d = 0; d < dl; ++d) {
        const std::int64_t low = d * sl;
        const std::int64_t high = low + sl;
        const std::int64_t firstPixel = low / dl;
        // high - 1 keeps a span that ends exactly on a source boundary from reaching into the next
        // pixel.
        const std::int64_t lastPixel = (high - 1) / dl;
        axis.first.push_back(static_cast<int>(firstPixel));
        axis.start.push_back(axis.weights.size());
        for (std::int64_t i = firstPixel; i <= lastPixel; ++i) {
            axis.weights.push_back(static_cast<std::uint64_t>(std::min(high, (i + 1) * dl) - std::max(low, i * dl)));
        }
    }
    axis.start.push_back(axis.weights.size());
    return axis;
}

} // namespace

bool BlendBitmaps(Bitmap24& first, const Bitmap24& second, int alpha)
{
    if (first.Width() != second.Width() || first.Height() != second.Height()) {
        return false;
    }
    if (alpha > 255) {
        return true;
    }
    // Only width * 3 bytes per row are touched, so any row padding stays as it was.
    const std::size_t rowBytes = static_cast<std::size_t>(first.Width()) * 3;
    for (int y = 0; y < first.Height(); ++y) {
        std::uint8_t* a = first.Row(y);
        const std::uint8_t* b = second.Row(y);
        if (alpha <= 0) {
            std::memcpy(a, b, rowBytes);
            continue;
        }
        const auto keep = static_cast<unsigned>(alpha);
        // keep + take is 256, so a channel never exceeds (256 x 255) >> 8 = 255; alpha 128 gives
        // the floor of the mean of the two.
        const unsigned take = 256u - keep;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            a[i] = static_cast<std::uint8_t>((keep * a[i] + take * b[i]) >> 8);
        }
    }
    return true;
}

void BoxBlur(Bitmap24& bitmap, int radius, int weight)
{
    if (radius < 1 || bitmap.IsEmpty()) {
        return;
    }
    const int r = std::min(radius, kMaxBlurRadius);
    const std::int64_t w = std::max(weight, 0);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    // Reading only the copy keeps already blurred pixels from feeding into their neighbours.
    const std::vector<std::uint8_t> old(bitmap.Data(), bitmap.Data() + bitmap.SizeInBytes());
    auto oldRow = [&](int y) { return old.data() + static_cast<std::size_t>(y) * bitmap.Stride(); };

    // Column sums over the rows [y - r, y + r] clipped to the picture, kept up to date as y moves down.
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(width) * 3, 0);
    auto addRow = [&](int y, bool add) {
        const std::uint8_t* row = oldRow(y);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            columns[i] = add ? columns[i] + row[i] : columns[i] - row[i];
        }
    };
    for (int y = 0; y <= std::min(r, height - 1); ++y) {
        addRow(y, true);
    }
    for (int y = 0; y < height; ++y) {
        if (y > 0) {
            // Moving down one row, row y + r enters the window and row y - r - 1 leaves it, each
            // only when inside the picture.
            if (y + r < height) {
                addRow(y + r, true);
            }
            if (y - r - 1 >= 0) {
                addRow(y - r - 1, false);
            }
        }
        const std::int64_t rows = std::min(height - 1, y + r) - std::max(0, y - r) + 1;
        const std::uint8_t* before = oldRow(y);
        std::uint8_t* after = bitmap.Row(y);
        for (int c = 0; c < 3; ++c) {
            // Sliding sum over the columns [x - r, x + r] clipped to the picture.
            std::int64_t sum = 0;
            for (int x = 0; x <= std::min(r, width - 1); ++x) {
                sum += columns[3 * static_cast<std::size_t>(x) + c];
            }
            for (int x = 0; x < width; ++x) {
                if (x > 0) {
                    if (x + r < width) {
                        sum += columns[3 * static_cast<std::size_t>(x + r) + c];
                    }
                    if (x - r - 1 >= 0) {
                        sum -= columns[3 * static_cast<std::size_t>(x - r - 1) + c];
                    }
                }
                // The sum already includes the pixel itself, so weight gives it an extra share on
                // top; integer division truncates. At a corner with r = 3 the square holds 4 x 4 =
                // 16 pixels.
                const std::int64_t count = rows * (std::min(width - 1, x + r) - std::max(0, x - r) + 1);
                const std::size_t i = 3 * static_cast<std::size_t>(x) + c;
                after[i] = static_cast<std::uint8_t>((w * before[i] + sum) / (w + count));
            }
        }
    }
}

Colour Pixel24(std::uint8_t* pixel, Colour colour)
{
    // Only this exact value reads; any other value writes with its top byte dropped: 0x12345678
    // writes 0x78, 0x56, 0x34 and returns 0x345678.
    if (colour == kPixel24Read) {
        return static_cast<Colour>(pixel[0]) | (static_cast<Colour>(pixel[1]) << 8) |
               (static_cast<Colour>(pixel[2]) << 16);
    }
    pixel[0] = static_cast<std::uint8_t>(colour);
    pixel[1] = static_cast<std::uint8_t>(colour >> 8);
    pixel[2] = static_cast<std::uint8_t>(colour >> 16);
    return colour & 0xFFFFFFu;
}

bool StretchHalftone(Bitmap24& destination, const PixelRect& destinationRect, const Bitmap24& source,
                     const PixelRect& sourceRect)
{
    const int sw = sourceRect.Width();
    const int sh = sourceRect.Height();
    const int dw = destinationRect.Width();
    const int dh = destinationRect.Height();
    // The destination rectangle may lie partly outside the destination picture; those pixels are
    // clipped below instead of refused.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sourceRect.left < 0 || sourceRect.top < 0 ||
        sourceRect.right > source.Width() || sourceRect.bottom > source.Height()) {
        return false;
    }
    // Reading from a copy lets the source and destination rectangles overlap.
    std::optional<Bitmap24> copy;
    // Only the same object is copied; for one picture, reading it while writing would pick up
    // already stretched pixels.
    if (&source == &destination) {
        copy = source;
    }
    const Bitmap24& from = copy ? *copy : source;

    const AxisWeights xs = MakeAxis(sw, dw);
    const AxisWeights ys = MakeAxis(sh, dh);
    // Each destination pixel's horizontal weights add to sw and its vertical ones to sh, so
    // dividing by sw x sh gives the average; sums stay within 255 x sw x sh, well inside 64 bits.
    const std::uint64_t total = static_cast<std::uint64_t>(sw) * static_cast<std::uint64_t>(sh);
    // Visible destination columns are [dxFirst, dxEnd); stretchRow fills only these, leaving the
    // others zero.
    const int dxFirst = std::max(0, -destinationRect.left);
    const int dxEnd = std::min(dw, destination.Width() - destinationRect.left);

    // Rows of the source stretched horizontally (sums, not yet divided), for the source rows the current
    // destination row covers; the rows move down monotonically.
    std::deque<std::vector<std::uint64_t>> stretched;
    int stretchedFirst = 0;
    auto stretchRow = [&](int j) {
        std::vector<std::uint64_t> row(static_cast<std::size_t>(dw) * 3, 0);
        const std::uint8_t* pixels = from.Row(sourceRect.top + j) + 3 * static_cast<std::size_t>(sourceRect.left);
        for (int dx = dxFirst; dx < dxEnd; ++dx) {
            const auto d = static_cast<std::size_t>(dx);
            for (std::size_t k = xs.start[d]; k < xs.start[d + 1]; ++k) {
                const std::uint8_t* p = pixels + 3 * (static_cast<std::size_t>(xs.first[d]) + k - xs.start[d]);
                for (std::size_t c = 0; c < 3; ++c) {
                    row[3 * d + c] += xs.weights[k] * p[c];
                }
            }
        }
        return row;
    };

    for (int dy = 0; dy < dh; ++dy) {
        const int ty = destinationRect.top + dy;
        if (ty < 0 || ty >= destination.Height() || dxFirst >= dxEnd) {
            continue;
        }
        const auto d = static_cast<std::size_t>(dy);
        const int firstRow = ys.first[d];
        const int lastRow = firstRow + static_cast<int>(ys.start[d + 1] - ys.start[d]) - 1;
        // Cached rows above the first one this destination row needs are dropped; later
        // destination rows start no higher, so they are never read again.
        while (!stretched.empty() && stretchedFirst < firstRow) {
            stretched.pop_front();
            ++stretchedFirst;
        }
        // An empty cache restarts at firstRow, so skipped source rows are never stretched.
        if (stretched.empty()) {
            stretchedFirst = firstRow;
        }
        while (stretchedFirst + static_cast<int>(stretched.size()) <= lastRow) {
            stretched.push_back(stretchRow(stretchedFirst + static_cast<int>(stretched.size())));
        }
        std::uint8_t* out = destination.Row(ty);
        for (int dx = dxFirst; dx < dxEnd; ++dx) {
            const std::size_t at = 3 * static_cast<std::size_t>(destinationRect.left + dx);
            for (std::size_t c = 0; c < 3; ++c) {
                std::uint64_t sum = 0;
                for (std::size_t k = ys.start[d]; k < ys.start[d + 1]; ++k) {
                    const std::size_t j = static_cast<std::size_t>(firstRow - stretchedFirst) + k - ys.start[d];
                    sum += ys.weights[k] * stretched[j][3 * static_cast<std::size_t>(dx) + c];
                }
                // Adding half the total rounds halves up: a sum of 5 over a total of 2 gives 3.
                out[at + c] = static_cast<std::uint8_t>((sum + total / 2) / total);
            }
        }
    }
    return true;
}

} // namespace core
