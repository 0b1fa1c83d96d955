// Speed of the skin engine on a skin the size of the main window with a keyboard picture of 190 keys:
// one hover change (state update of every element, redraw, refresh) and one LED-preview frame (190 key
// tints repainted, then one refresh); and opening the button-assignment menu at a key to a painted menu.
#include "tests/support/temp_folder.h"

#include "core/bitmap24.h"
#include "core/bmp_file.h"
#include "core/file_io.h"
#include "core/language.h"
#include "device/assign_menu.h"
#include "device/pages/assignment_menu.h"
#include "skin/skin.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kKeyColumns = 19;
constexpr int kKeyRows = 10;
constexpr int kKeySize = 40;

core::Bitmap24 Picture(core::Colour colour)
{
    core::Bitmap24 bitmap = *core::Bitmap24::Create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Dark key faces on a lighter frame, as the keyboard picture has.
            const bool face = (x % kKeySize) > 4 && (y % kKeySize) > 4;
            bitmap.SetPixel(x, y, face ? colour : 0x808080);
        }
    }
    return bitmap;
}

struct MainWindowSkin
{
    MainWindowSkin()
    {
        const std::pair<const char*, core::Colour> pictures[] = {
            {"Normal", 0x202020}, {"Over", 0x303030}, {"Down", 0x404040}, {"Disable", 0x181818}, {"Hide", 0x101010}};
        std::string text = "[SCREEN]\n";
        for (const auto& [key, colour] : pictures) {
            const std::string file = std::string(key) + ".bmp";
            static_cast<void>(core::WriteBmp24(folder / file, Picture(colour)));
            text += std::string(key) + "=" + file + "\n";
        }
        text += "[BUTTONPOS]\n";
        for (int row = 0; row < kKeyRows; ++row) {
            for (int column = 0; column < kKeyColumns; ++column) {
                text += "k" + std::to_string(row * kKeyColumns + column) + "=Key " +
                        std::to_string(row * kKeyColumns + column) + "," + std::to_string(column * kKeySize + 100) +
                        "," + std::to_string(row * kKeySize + 200) + ",36,36\n";
            }
        }
        for (int i = 0; i < 20; ++i) {
            text += "b" + std::to_string(i) + "=Button " + std::to_string(i) + "," + std::to_string(10 + i * 45) +
                    ",20,40,24\n";
        }
        static_cast<void>(core::WriteFileAtomic(
            folder / "skin_main.ini", core::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
        skin = skin::TSkin::CreateSkin(
            folder.Path(), "skin_main.ini", &owner, [](skin::TSkin&, skin::TSkinButton*) {}, 0, 0);
        for (int i = 0; i < kKeyColumns * kKeyRows; ++i) {
            skin->MakeKeyTint("Key " + std::to_string(i), 100);
        }
        for (int i = 0; i < 20; ++i) {
            skin->SetCaption("Button " + std::to_string(i), "Button");
        }
    }
    fwtest::TempFolder folder{"fw_skin_bench"};
    QWidget owner;
    std::unique_ptr<skin::TSkin> skin;
};

// Made by the first benchmark that needs it; main() frees it while the application still exists.
std::unique_ptr<MainWindowSkin>& SkinHolder()
{
    static std::unique_ptr<MainWindowSkin> skin;
    return skin;
}

MainWindowSkin& Skin()
{
    std::unique_ptr<MainWindowSkin>& skin = SkinHolder();
    if (!skin) {
        skin = std::make_unique<MainWindowSkin>();
    }
    return *skin;
}

void BM_HoverChange(benchmark::State& state)
{
    skin::TSkin& skin = *Skin().skin;
    bool first = false;
    for (auto _ : state) {
        // From one key to its neighbour: one leaves, one enters.
        first = !first;
        skin.MouseEvent(first ? 120 : 160, 220, false, true);
    }
}
BENCHMARK(BM_HoverChange);

void BM_HoverChangeAndPaint(benchmark::State& state)
{
    MainWindowSkin& main = Skin();
    main.owner.show();
    bool first = false;
    for (auto _ : state) {
        first = !first;
        main.skin->MouseEvent(first ? 120 : 160, 220, false, true);
        QCoreApplication::processEvents();
    }
    main.owner.hide();
}
BENCHMARK(BM_HoverChangeAndPaint);

void BM_LedPreviewFrame(benchmark::State& state)
{
    skin::TSkin& skin = *Skin().skin;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kKeyColumns * kKeyRows; ++i) {
            const core::Colour colour =
                core::MakeColour(static_cast<std::uint8_t>(frame + i), static_cast<std::uint8_t>(frame * 3), 200);
            skin.SetColour("Key " + std::to_string(i), colour, 100, false);
        }
        skin.Refresh(false);
    }
}
BENCHMARK(BM_LedPreviewFrame);

// The menu adjusted for a keyboard model, placed under the key at least as wide as it, its first level painted.
void BM_OpenAssignmentMenuAtKey(benchmark::State& state)
{
    MainWindowSkin& main = Skin();
    main.owner.show();
    const core::LanguageTable* english = core::BuiltInTable(core::LanguageId::English);
    pages::AssignmentMenu menu(&main.owner,
                               [english](int row) { return english != nullptr ? english->Row(row) : std::string(); });
    const device::MenuModelTraits keyboard{1, false, true, true, false, true, false};
    for (auto _ : state) {
        if (!menu.ShowAt(*main.skin, "Key 0", keyboard, {}) || !menu.Menu().isVisible()) {
            state.SkipWithError("the menu did not open at the key");
            break;
        }
        menu.Menu().repaint();
        state.PauseTiming();
        menu.Menu().hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    main.owner.hide();
}
BENCHMARK(BM_OpenAssignmentMenuAtKey)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SkinHolder().reset();
    return 0;
}
