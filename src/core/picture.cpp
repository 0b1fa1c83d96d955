/*
 * Reads a picture file into a 24-bit bitmap and crops it. ReadPicture refuses files larger than
 * kMaxPictureFileBytes, then decodes by file name as JPEG or BMP, filling why with a reason on any
 * failure; Load passes that reason to the Skin log and crops the result with CutPicture.
 * LoadSkinPicture and LoadPicture differ only in the JPEG performance they request.
 */
#include "core/picture.h"

#include "core/bmp_file.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/picture_budget.h"
#include "core/text.h"

#include <cstring>
#include <utility>

namespace core {

namespace {

std::optional<Bitmap24> Load(const std::filesystem::path& path, int maxWidth, int maxHeight,
                             JpegPerformance performance)
{
    std::string why;
    std::optional<Bitmap24> picture = ReadPicture(path, performance, &why);
    if (!picture) {
        // Checked first so the message string is not built while Skin logging is off.
        if (LogEnabled(LogCategory::Skin)) {
            Log(LogCategory::Skin, path.string() + ": " + why);
        }
        return std::nullopt;
    }
    return CutPicture(std::move(*picture), maxWidth, maxHeight);
}

} // namespace

bool IsJpegFileName(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    return EqualsNoCase(extension, ".jpg") || EqualsNoCase(extension, ".jpeg");
}

std::optional<Bitmap24> ReadPicture(const std::filesystem::path& path, JpegPerformance performance, std::string* why)
{
    FileRead file = ReadFile(path, kMaxPictureFileBytes);
    if (file.status != FileStatus::Read) {
        if (why != nullptr) {
            *why = file.status == FileStatus::Missing    ? "no such file"
                   : file.status == FileStatus::TooLarge ? "file too large for a picture"
                                                         : "cannot read the file";
        }
        return std::nullopt;
    }
    // Only the name decides: a JPEG file named .bmp goes to the BMP parser.
    if (IsJpegFileName(path)) {
        return DecodeJpeg(file.bytes, performance, why);
    }
    std::optional<BmpFile> bmp = BmpFile::Parse(std::move(file.bytes), why);
    if (!bmp) {
        return std::nullopt;
    }
    std::optional<Bitmap24> picture = bmp->ToBitmap24();
    // BmpFile::Parse writes its own reason; a failed conversion does not, so it is set here.
    if (!picture && why != nullptr) {
        *why = "picture cannot be held in memory";
    }
    return picture;
}

Bitmap24 CutPicture(Bitmap24 picture, int maxWidth, int maxHeight)
{
    // A limit of 0 or below, or one larger than the picture, leaves that side as is: 800 x 600
    // with limits 640 and 0 becomes 640 x 600.
    const int width = (maxWidth > 0 && picture.Width() > maxWidth) ? maxWidth : picture.Width();
    const int height = (maxHeight > 0 && picture.Height() > maxHeight) ? maxHeight : picture.Height();
    if (width == picture.Width() && height == picture.Height()) {
        return picture;
    }
    std::optional<Bitmap24> cut = Bitmap24::Create(width, height);
    if (!cut) {
        // When the smaller bitmap cannot be made, the picture comes back uncut.
        return picture;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(cut->Row(y), picture.Row(y), static_cast<std::size_t>(width) * 3);
    }
    return std::move(*cut);
}

std::optional<Bitmap24> LoadSkinPicture(const std::filesystem::path& path, int maxWidth, int maxHeight)
{
    return Load(path, maxWidth, maxHeight, JpegPerformance::BestSpeed);
}

std::optional<Bitmap24> LoadPicture(const std::filesystem::path& path, int maxWidth, int maxHeight)
{
    return Load(path, maxWidth, maxHeight, JpegPerformance::BestQuality);
}

} // namespace core
