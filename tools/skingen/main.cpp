// Draws the program's skins: for each skin its state pictures, its mask and its description, then the
// slider thumbs and the scroll bar picture, all into the folder given on the command line; with a second
// folder, also the program's icon in the hicolor sizes.
#include "app_icon.h"
#include "dialog_skins.h"
#include "macro_skins.h"
#include "main_skin.h"
#include "page_skins.h"
#include "skin_layout.h"
#include "skin_painter.h"
#include "update_skins.h"

#include "core/file_io.h"

#include <QGuiApplication>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Ties each drawn state to the key that names its picture in the [SCREEN] section and to the
// suffix of that picture's file; the array order is the order of those lines.
struct StateFile
{
    skingen::State state;
    std::string_view key;
    std::string_view suffix;
};

constexpr std::array<StateFile, 5> kStates = {{
    {skingen::State::Normal, "Normal", "normal"},
    {skingen::State::Over, "Over", "over"},
    {skingen::State::Down, "Down", "down"},
    {skingen::State::Disable, "Disable", "disable"},
    {skingen::State::Hide, "Hide", "hide"},
}};

// Formats a rectangle as x,y,width,height; for example, QRect(20, 12, 700, 28) gives
// "20,12,700,28".
std::string Edges(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
           std::to_string(r.height());
}

// The pictures lie beside their description, which may be in a model's sub-folder.
bool WriteSkin(const skingen::SkinDef& skin, const fs::path& skinsFolder)
{
    const fs::path folder = (skinsFolder / skin.file).parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    // For "skin_main.ini" the stem is "skin_main", which gives bare file names such as
    // "skin_main_normal.bmp" and "skin_main_mask.bmp", since they lie beside the description.
    const std::string stem = fs::path(skin.file).stem().string();
    std::string text = "[SCREEN]\r\n";
    for (const StateFile& state : kStates) {
        const std::string file = stem + "_" + std::string(state.suffix) + ".bmp";
        // If any picture fails, the skin stops before its description is written.
        if (!skingen::WritePicture(skingen::PaintSkin(skin, state.state), folder / file)) {
            return false;
        }
        text += std::string(state.key) + "=" + file + "\r\n";
    }
    const std::string mask = stem + "_mask.bmp";
    if (!skingen::WritePicture(skingen::PaintMask(skin), folder / mask)) {
        return false;
    }
    text += "Mask=" + mask + "\r\nOffsetX=0\r\nOffsetY=0\r\n[BUTTONPOS]\r\n";
    int index = 0;
    // Elements are numbered in vector order, so moving one in a builder changes its ButtonN key; a
    // fourth element Ok with empty flags at (0, 180, 128, 30) gives "Button3=Ok,0,180,128,30".
    for (const skingen::ElementDef& element : skin.elements) {
        text += "Button" + std::to_string(index++) + "=" + element.name + "," + element.flags + Edges(element.rect);
        if (element.textArea) {
            text += "," + Edges(*element.textArea);
        }
        text += "\r\n";
    }
    // The description is written last, only after every picture it names has been written.
    return core::WriteFileAtomic(skinsFolder / skin.file,
                                 core::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool WriteThumbs(const fs::path& folder)
{
    const std::array<std::pair<skingen::ThumbSide, std::string_view>, 4> sides = {{
        {skingen::ThumbSide::Up, "up"},
        {skingen::ThumbSide::Down, "down"},
        {skingen::ThumbSide::Left, "left"},
        {skingen::ThumbSide::Right, "right"},
    }};
    for (const auto& [side, name] : sides) {
        // Each side gives an enabled and a disabled picture, such as scroll_arrow_up.bmp and
        // scroll_arrow_up_dis.bmp; the first failure ends the loop.
        const std::string base = "scroll_arrow_" + std::string(name);
        if (!skingen::WritePicture(skingen::PaintThumb(side, false), folder / (base + ".bmp")) ||
            !skingen::WritePicture(skingen::PaintThumb(side, true), folder / (base + "_dis.bmp"))) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Text is measured and drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // This must be set before QGuiApplication is constructed, because the platform is chosen
        // then; a value already set in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    // Usage errors exit with 2, and every other failure exits with 1.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: skingen OUTPUT-FOLDER [ICON-FOLDER]\n");
        return 2;
    }
    // The program's file functions write at absolute paths only.
    std::error_code error;
    const fs::path folder = fs::absolute(argv[1], error);
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "skingen: cannot create %s\n", folder.string().c_str());
        return 1;
    }
    // Cut captions from all four checks are printed before any skin is written, and any cut at all
    // ends the run with no skin files made.
    const std::vector<skingen::SkinDef> skins = skingen::AllSkins();
    std::vector<std::string> cut = skingen::CutPageCaptions(skins);
    for (std::string& caption : skingen::CutMacroCaptions(skins)) {
        cut.push_back(std::move(caption));
    }
    for (std::string& each : skingen::CutDialogCaptions(skins)) {
        cut.push_back(std::move(each));
    }
    for (std::string& caption : skingen::CutUpdateCaptions(skins)) {
        cut.push_back(std::move(caption));
    }
    for (const std::string& caption : cut) {
        std::fprintf(stderr, "skingen: caption cut: %s\n", caption.c_str());
    }
    if (!cut.empty()) {
        return 1;
    }
    // Skins are written in AllSkins order, and the first failure ends the run.
    for (const skingen::SkinDef& skin : skins) {
        if (!WriteSkin(skin, folder)) {
            std::fprintf(stderr, "skingen: cannot write %s\n", skin.file.c_str());
            return 1;
        }
    }
    if (!WriteThumbs(folder) || !skingen::WritePicture(skingen::PaintScrollBar(), folder / "ScrollBar.bmp") ||
        !skingen::WriteMainWindowPictures(folder)) {
        std::fprintf(stderr, "skingen: cannot write the thumbs or the scroll bar\n");
        return 1;
    }
    // The icons are made only when a second folder is given.
    if (argc == 3 && !skingen::WriteAppIcons(argv[2])) {
        std::fprintf(stderr, "skingen: cannot write the icons into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
