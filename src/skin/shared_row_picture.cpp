/*
 * Keeps each distinct 24-bit pixel row in memory once across the process. Building a
 * SharedRowPicture interns every row in one global RowPool under its mutex and gets back a
 * shared_ptr to an identical row or to a fresh copy. The pool holds only weak references, filed by
 * a hash of the row bytes, so a row lives as long as some picture holds it. Writes go through
 * MutableRow, which first moves the row out of sharing; Row, PixelAt and ToBitmap read the row
 * pointers directly.
 */
#include "skin/shared_row_picture.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace skin {
namespace {

// Every row a picture of the process holds, by the hash of its bytes. Entries are weak: a row leaves memory
// with the last picture that shows it, and its entry with the next sweep.
class RowPool
{
public:
    std::shared_ptr<std::uint8_t[]> Intern(const std::uint8_t* pixels, std::size_t bytes)
    {
        // Equal hashes alone never merge rows: every candidate with the same hash is also checked
        // for length and bytes.
        const std::size_t hash =
            std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(pixels), bytes));
        auto [first, last] = rows_.equal_range(hash);
        for (auto entry = first; entry != last; ++entry) {
            // An entry whose row has died fails lock() and is skipped; it stays until a sweep
            // erases it.
            std::shared_ptr<std::uint8_t[]> row = entry->second.row.lock();
            if (row && entry->second.bytes == bytes && std::memcmp(row.get(), pixels, bytes) == 0) {
                return row;
            }
        }
        // A new entry is added beside any dead ones with the same hash rather than reusing them.
        std::shared_ptr<std::uint8_t[]> row(new std::uint8_t[bytes]);
        std::memcpy(row.get(), pixels, bytes);
        rows_.emplace(hash, Entry{row, bytes});
        return row;
    }

    // Drops the entries of rows no picture holds any more, once the pool has grown well past its last sweep.
    void Sweep()
    {
        // Example: a sweep that leaves 3000 entries lets the next one run only at 7024 entries;
        // the slack keeps a small pool from sweeping for every picture.
        if (rows_.size() < 2 * sizeAfterSweep_ + kSweepSlack) {
            return;
        }
        std::erase_if(rows_, [](const auto& entry) { return entry.second.row.expired(); });
        sizeAfterSweep_ = rows_.size();
    }

    std::mutex& Mutex() { return mutex_; }

private:
    static constexpr std::size_t kSweepSlack = 1024;

    struct Entry
    {
        std::weak_ptr<std::uint8_t[]> row;
        std::size_t bytes = 0;
    };

    std::mutex mutex_;
    std::unordered_multimap<std::size_t, Entry> rows_;
    std::size_t sizeAfterSweep_ = 0;
};

RowPool& Pool()
{
    static RowPool pool;
    return pool;
}

// Three bytes per pixel, no padding: a width of 100 gives 300-byte rows.
std::size_t RowBytes(int width)
{
    return static_cast<std::size_t>(width) * 3;
}

} // namespace

SharedRowPicture::SharedRowPicture(const core::Bitmap24& picture)
    : width_(picture.Width()), height_(picture.Height()), own_(static_cast<std::size_t>(picture.Height()), false)
{
    RowPool& pool = Pool();
    // One lock covers the sweep and the interning of every row of this picture.
    const std::scoped_lock lock(pool.Mutex());
    pool.Sweep();
    rows_.reserve(static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        rows_.push_back(pool.Intern(picture.Row(y), RowBytes(width_)));
    }
}

std::uint8_t* SharedRowPicture::MutableRow(int y)
{
    const auto index = static_cast<std::size_t>(y);
    std::shared_ptr<std::uint8_t[]>& row = rows_[index];
    // A pool row must never change in place, because its pool entry is found by the hash of its
    // old bytes, so it is always copied first. An owned row is copied too while a copy of this
    // picture shares it, so no other picture sees the write.
    if (!own_[index] || row.use_count() > 1) {
        std::shared_ptr<std::uint8_t[]> copy(new std::uint8_t[RowBytes(width_)]);
        std::memcpy(copy.get(), row.get(), RowBytes(width_));
        row = std::move(copy);
        own_[index] = true;
    }
    return row.get();
}

core::Colour SharedRowPicture::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const std::uint8_t* pixel = Row(y) + static_cast<std::size_t>(x) * 3;
    // The row stores blue, green, red, and the bytes are handed to MakeColour last to first.
    return core::MakeColour(pixel[2], pixel[1], pixel[0]);
}

core::Bitmap24 SharedRowPicture::ToBitmap() const
{
    std::optional<core::Bitmap24> bitmap = core::Bitmap24::Create(width_, height_);
    // A failed allocation yields a default-constructed bitmap.
    if (!bitmap) {
        return {};
    }
    for (int y = 0; y < height_; ++y) {
        std::memcpy(bitmap->Row(y), Row(y), RowBytes(width_));
    }
    return std::move(*bitmap);
}

} // namespace skin
