// Opening the button-assignment menu at a key to a painted menu: the model's items adjusted, the menu placed
// under the key at least as wide as it, and its first level painted.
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
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds a throwaway skin in a temporary folder named after the process id: a blank 900x400
// picture and one button entry, KEY_A, for the menu to open at.
struct KeyboardSkin
{
    KeyboardSkin()
    {
        folder = fs::temp_directory_path() / ("fw_menu_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The write results are discarded; the skin is created from whatever the folder then
        // holds.
        static_cast<void>(core::WriteBmp24(folder / "normal.bmp", *core::Bitmap24::Create(900, 400)));
        const std::string text = "[SCREEN]\nNormal=normal.bmp\n[BUTTONPOS]\nb0=KEY_A,100,200,36,36\n";
        static_cast<void>(core::WriteFileAtomic(
            folder / "skin_page.ini", core::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
        skin = skin::TSkin::CreateSkin(
            folder, "skin_page.ini", &owner, [](skin::TSkin&, skin::TSkinButton*) {}, 0, 0);
        owner.show();
    }
    ~KeyboardSkin()
    {
        // The skin is released before its folder is removed; the error_code overload keeps a
        // failed removal from throwing out of the destructor.
        skin.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    fs::path folder;
    QWidget owner;
    std::unique_ptr<skin::TSkin> skin;
};

void BM_OpenAssignmentMenuAtKey(benchmark::State& state)
{
    KeyboardSkin page;
    // BuiltInTable may give null, in which case every row text is an empty string.
    const core::LanguageTable* english = core::BuiltInTable(core::LanguageId::English);
    pages::AssignmentMenu menu(&page.owner,
                               [english](int row) { return english != nullptr ? english->Row(row) : std::string(); });
    const device::MenuModelTraits keyboard{1, false, true, true, false, true, false};
    // Only ShowAt and the repaint are timed; hiding the menu and draining its events run paused,
    // so each iteration opens a menu that was closed.
    for (auto _ : state) {
        menu.ShowAt(*page.skin, "KEY_A", keyboard, {});
        menu.Menu().repaint();
        state.PauseTiming();
        menu.Menu().hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAssignmentMenuAtKey)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // An offscreen platform is chosen only when none is set, and it has to be set before
    // QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
