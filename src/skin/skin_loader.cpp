/*
 * Loads a skin. It reads the description as an INI document, loads the SCREEN state pictures
 * relative to the description's folder and the eight scroll-arrow thumbs from the skins folder. It
 * then lays out each BUTTONPOS element against the "Normal" picture, the one picture whose absence
 * fails the load. The mask is only located here, not read.
 */
#include "skin/skin_loader.h"

#include "core/ini_file.h"
#include "core/picture.h"

namespace skin {
namespace {

constexpr std::string_view kScreenSection = "SCREEN";
constexpr std::string_view kElementSection = "BUTTONPOS";

std::optional<std::filesystem::path> PicturePath(const core::IniDocument& description,
                                                 const std::filesystem::path& folder, std::string_view key)
{
    const std::optional<std::string> name = description.Value(kScreenSection, key);
    // A missing key and an empty value both mean no picture.
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return folder / SkinRelativePath(*name);
}

int ReadOffset(const core::IniDocument& description, std::string_view key)
{
    const std::optional<std::string> text = description.Value(kScreenSection, key);
    // An absent or unparsable offset counts as 0.
    return text ? core::ParseIniInt(*text, false).value_or(0) : 0;
}

} // namespace

std::optional<SkinFiles> LoadSkinFiles(const std::filesystem::path& skinsFolder, std::string_view fileName,
                                       int maxWidth, int maxHeight, std::string* why)
{
    const std::filesystem::path descriptionPath = skinsFolder / SkinRelativePath(fileName);
    const std::optional<core::IniDocument> description = core::IniDocument::Load(descriptionPath, why);
    if (!description) {
        return std::nullopt;
    }
    const std::filesystem::path folder = descriptionPath.parent_path();

    SkinFiles files;
    // Any state picture other than "Normal" may be missing or fail to load; its slot just stays
    // empty.
    for (std::size_t i = 0; i < kStatePictureCount; ++i) {
        if (const std::optional<std::filesystem::path> path = PicturePath(*description, folder, kStatePictureKeys[i])) {
            if (const std::optional<core::Bitmap24> picture = core::LoadSkinPicture(*path, maxWidth, maxHeight)) {
                files.pictures[i].emplace(*picture);
            }
        }
    }
    if (!files.pictures[static_cast<std::size_t>(StatePicture::Normal)]) {
        if (why != nullptr) {
            *why = "no \"Normal\" picture, or it does not load (FENWARDE_LOG=skin tells why)";
        }
        return std::nullopt;
    }
    files.maskPath = PicturePath(*description, folder, "Mask").value_or(std::filesystem::path());
    files.offsetX = ReadOffset(*description, "OffsetX");
    files.offsetY = ReadOffset(*description, "OffsetY");

    for (std::size_t i = 0; i < kThumbFiles.size(); ++i) {
        files.thumbs[i] = core::LoadSkinPicture(skinsFolder / kThumbFiles[i]);
        // A missing thumb gets transparent colour 0.
        files.thumbKeys[i] = files.thumbs[i] ? ThumbTransparentColour(*files.thumbs[i], i) : 0;
    }

    const SharedRowPicture& normal = files.Normal();
    for (const core::IniEntry& entry : description->Entries(kElementSection)) {
        // Empty values and entries LayoutElement refuses are skipped, so the elements keep the
        // file order of the rest.
        if (entry.value.empty()) {
            continue;
        }
        std::optional<ElementLayout> layout = LayoutElement(ParseElementValue(entry.value), files.offsetX,
                                                            files.offsetY, normal.Width(), normal.Height());
        if (!layout) {
            continue;
        }
        const Rect& r = layout->rectangle;
        // The background is the "Normal" pixel at the rectangle's centre; for example left 15 with
        // width 24 samples column 27.
        const core::Colour background = normal.PixelAt(r.left + r.Width() / 2, r.top + r.Height() / 2);
        files.elements.push_back({std::move(*layout), background});
    }
    return files;
}

} // namespace skin
