// Skin descriptions: the SCREEN pictures and offsets and every BUTTONPOS element of a skin's INI file.
#include "tests/support/temp_folder.h"

#include "core/bitmap24.h"
#include "core/bmp_file.h"
#include "core/file_io.h"
#include "skin/skin_description.h"
#include "skin/skin_loader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A skins folder with one small picture, "n.bmp", that descriptions of the seed corpus name.
const fwtest::TempFolder& SkinsFolder()
{
    static const fwtest::TempFolder folder("fenwarde-fuzz-skin");
    static const bool written = [] {
        std::optional<core::Bitmap24> picture = core::Bitmap24::Create(24, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                picture->SetPixel(x, y, static_cast<core::Colour>(x * 10 + y * 0x1000));
            }
        }
        return core::WriteBmp24(folder / "n.bmp", *picture);
    }();
    if (!written) {
        std::abort();
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fwtest::TempFolder& folder = SkinsFolder();
    if (!core::WriteFileAtomic(folder / "skin.ini", core::Bytes(data, size))) {
        std::abort();
    }
    const std::optional<skin::SkinFiles> files = skin::LoadSkinFiles(folder.Path(), "skin.ini");
    if (!files) {
        return 0;
    }
    const skin::SharedRowPicture& normal = files->Normal();
    for (const skin::LoadedElement& element : files->elements) {
        const skin::Rect& r = element.layout.rectangle;
        // The rows a window paints: those of the element inside the picture.
        for (int row = std::max(r.top, 0); row < std::min(r.bottom, normal.Height()); ++row) {
            (void)skin::SlantRowEdges(r, element.layout.slantLeft, element.layout.slantRight, row);
        }
        (void)skin::DescribeElement(element.layout);
    }
    return 0;
}
