#pragma once

// Helpers shared by the picture tests: a scratch folder, outside tools (ImageMagick, libjpeg's programs)
// that write and decode reference files, raw pixel readers and a builder for hand-made BMP files.

#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

#include "core/bitmap24.h"
#include "core/bytes.h"
#include "core/file_io.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;

// A folder of its own for each test process (CTest runs test cases in parallel).
using ScratchFolder = fwtest::TempFolder;

using fwtest::RunsCleanly;

inline bool HaveProgram(const std::string& name)
{
    return fwtest::ProgramOnPath(name);
}

// A test's option string ("-quality 90 -progressive") as separate arguments.
inline std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The arguments followed by more.
inline std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

inline fs::path TestData(const std::string& relative)
{
    return fs::path(FW_TESTDATA_DIR) / relative;
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    return core::ReadWholeFile(path).value_or(std::vector<std::uint8_t>{});
}

inline bool WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Raw 8-bit RGB triples, as `convert ... -depth 8 rgb:FILE` writes them.
inline std::optional<core::Bitmap24> ReadRgb(const fs::path& path, int width, int height)
{
    const std::vector<std::uint8_t> data = ReadBytes(path);
    std::optional<core::Bitmap24> bitmap = core::Bitmap24::Create(width, height);
    if (!bitmap || data.size() != static_cast<std::size_t>(width) * height * 3) {
        return std::nullopt;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = data.data() + 3 * (static_cast<std::size_t>(y) * width + x);
            bitmap->SetPixel(x, y, core::MakeColour(p[0], p[1], p[2]));
        }
    }
    return bitmap;
}

// A binary PGM (P5) or PPM (P6) file with 8-bit samples, as djpeg writes them.
inline std::optional<core::Bitmap24> ReadPnm(const fs::path& path)
{
    const std::vector<std::uint8_t> data = ReadBytes(path);
    std::string text(data.begin(), data.end());
    std::istringstream in(text);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    std::optional<core::Bitmap24> bitmap = core::Bitmap24::Create(width, height);
    const auto start = static_cast<std::size_t>(in.tellg());
    if (channels == 0 || maxValue != 255 || !bitmap ||
        !core::FitsIn(data.size(), start, static_cast<std::size_t>(width) * height * channels)) {
        return std::nullopt;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = data.data() + start + channels * (static_cast<std::size_t>(y) * width + x);
            bitmap->SetPixel(x, y,
                             channels == 3 ? core::MakeColour(p[0], p[1], p[2]) : core::MakeColour(p[0], p[0], p[0]));
        }
    }
    return bitmap;
}

// ImageMagick's own decode of a picture file, as the reference for ours.
inline std::optional<core::Bitmap24> ReferenceDecode(const fs::path& picture, const fs::path& scratch, int width,
                                                     int height)
{
    const fs::path raw = scratch / (picture.filename().string() + ".rgb");
    if (!RunsCleanly("convert", {picture.string(), "-alpha", "off", "-depth", "8", "rgb:" + raw.string()})) {
        return std::nullopt;
    }
    return ReadRgb(raw, width, height);
}

// A random picture (fixed seed) for round trips and operations.
inline core::Bitmap24 RandomBitmap(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    core::Bitmap24 bitmap = *core::Bitmap24::Create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.SetPixel(x, y, random() & 0xFFFFFF);
        }
    }
    return bitmap;
}

// A picture with gradients and hard edges, as skins have: good material for JPEG.
inline core::Bitmap24 SmoothPicture(int width, int height)
{
    core::Bitmap24 bitmap = *core::Bitmap24::Create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool box = x > width / 4 && x < width / 2 && y > height / 3 && y < 2 * height / 3;
            bitmap.SetPixel(x, y,
                            box ? core::MakeColour(3, 114, 226)
                                : core::MakeColour(static_cast<std::uint8_t>(255 * x / width),
                                                   static_cast<std::uint8_t>(255 * y / height),
                                                   static_cast<std::uint8_t>((x * y) % 256)));
        }
    }
    return bitmap;
}

// A binary PPM file of the picture, as cjpeg and ImageMagick read it.
inline bool WritePpm(const fs::path& path, const core::Bitmap24& bitmap)
{
    const std::string header =
        "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const core::Colour c = bitmap.PixelAt(x, y);
            bytes.insert(bytes.end(), {core::RedOf(c), core::GreenOf(c), core::BlueOf(c)});
        }
    }
    return WriteBytes(path, bytes);
}

// A hand-made BMP file: file header, a Windows info header (40 bytes unless told), masks after a 40-byte
// header when given, palette, then the pixel bytes as given.
struct BmpRecipe
{
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> masks = {};  // written after a 40-byte header, or inside a larger one
    std::vector<core::Colour> palette = {}; // 0x00BBGGRR, written as blue, green, red, 0
    std::vector<std::uint8_t> pixels = {};
};

inline std::vector<std::uint8_t> BuildBmp(const BmpRecipe& recipe)
{
    // Fields are written into at least 40 bytes; a shorter header keeps only its part of them.
    std::vector<std::uint8_t> file(14 + std::max<std::size_t>(recipe.headerSize, 40), 0);
    file[0] = 'B';
    file[1] = 'M';
    const core::MutableBytes header = core::MutableBytes(file).subspan(14);
    core::WriteU32(header, 0, recipe.headerSize);
    core::WriteU32(header, 4, static_cast<std::uint32_t>(recipe.width));
    core::WriteU32(header, 8, static_cast<std::uint32_t>(recipe.height));
    core::WriteU16(header, 12, recipe.planes);
    core::WriteU16(header, 14, recipe.bits);
    core::WriteU32(header, 16, recipe.compression);
    core::WriteU32(header, 32, recipe.coloursUsed);
    file.resize(14 + recipe.headerSize);
    auto append32 = [&file](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    for (std::size_t i = 0; i < recipe.masks.size(); ++i) {
        if (recipe.headerSize > 40) {
            core::WriteU32(core::MutableBytes(file).subspan(14), 40 + 4 * i, recipe.masks[i]);
        } else {
            append32(recipe.masks[i]);
        }
    }
    for (const core::Colour colour : recipe.palette) {
        append32(core::BlueOf(colour) | (core::GreenOf(colour) << 8) | (core::RedOf(colour) << 16));
    }
    core::WriteU32(core::MutableBytes(file), 10, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), recipe.pixels.begin(), recipe.pixels.end());
    core::WriteU32(core::MutableBytes(file), 2, static_cast<std::uint32_t>(file.size()));
    return file;
}

} // namespace fixtures
