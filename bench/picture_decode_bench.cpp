// Decoding a 1000x700 skin picture (BMP and JPEG): ours, Qt's QImage, and the djpeg program. djpeg runs as a
// process, so the cost of starting a process (BM_ProcessStart, /bin/true) is measured beside it: djpeg's
// own decode time is BM_Djpeg* minus BM_ProcessStart. Times are wall-clock times, as a process takes them.

#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

#include "core/bmp_file.h"
#include "core/picture.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// Panels, gradients, thin lines and some noise: what a skin picture holds.
core::Bitmap24 SkinPicture()
{
    core::Bitmap24 picture = *core::Bitmap24::Create(kWidth, kHeight);
    // A fixed seed makes the noise, and so the BMP and the JPEG, the same on every run.
    std::mt19937 random(1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Panels are 125x100 blocks whose block column plus block row is a multiple of 3:
            // x=130, y=250 gives 1+2=3, a panel.
            const bool panel = (x / 125 + y / 100) % 3 == 0;
            // Lines every 50 columns and every 35 rows override the panel or gradient colour.
            const bool line = x % 50 == 0 || y % 35 == 0;
            // Grain from -4 to 4 is added to each channel and clamped to 0..255.
            const int grain = static_cast<int>(random() % 9) - 4;
            auto shade = [grain](int value) { return static_cast<std::uint8_t>(std::clamp(value + grain, 0, 255)); };
            // Off the panels, red rises with x and blue with y: x=520 gives 520*255/1000=132
            // before grain.
            core::Colour colour = panel
                                      ? core::MakeColour(shade(50), shade(50), shade(50))
                                      : core::MakeColour(shade(x * 255 / kWidth), shade(114), shade(y * 255 / kHeight));
            if (line) {
                colour = core::MakeColour(3, 114, 226);
            }
            picture.SetPixel(x, y, colour);
        }
    }
    return picture;
}

// Writes the generated picture as a BMP, then makes the JPEG from it with cjpeg at quality 90;
// ready is true only if both succeed, and cjpeg is not run when the BMP write fails.
struct Files
{
    Files()
    {
        ready = core::WriteBmp24(bmp, SkinPicture()) &&
                fwtest::RunsCleanly("cjpeg", {"-quality", "90", "-outfile", jpeg.string(), bmp.string()});
    }
    fwtest::TempFolder folder{"fw_picture_bench"};
    // Declared after folder, so the folder is initialised first and both paths lie inside it.
    fs::path bmp = folder / "skin.bmp";
    fs::path jpeg = folder / "skin.jpg";
    bool ready = false;
};

const Files& BenchFiles()
{
    // Made once, on first use, so every benchmark decodes the same two files.
    static const Files files;
    return files;
}

// Every benchmark goes through this loop, so all of them are skipped when the files could not be
// made; a failed decode stops the run.
template <typename Decode> void DecodeLoop(benchmark::State& state, const fs::path& path, Decode decode)
{
    if (!BenchFiles().ready) {
        state.SkipWithError("cannot make the picture files (is cjpeg installed?)");
        return;
    }
    for (auto _ : state) {
        if (!decode(path)) {
            state.SkipWithError("decode failed");
            return;
        }
    }
}

// Used for both the BMP and the speed JPEG benchmark.
bool OursForSkins(const fs::path& path)
{
    auto picture = core::LoadSkinPicture(path, 0, 0);
    benchmark::DoNotOptimize(picture);
    return picture.has_value();
}

bool OursBestQuality(const fs::path& path)
{
    auto picture = core::LoadPicture(path, 0, 0);
    benchmark::DoNotOptimize(picture);
    return picture.has_value();
}

// QImage is null when the file cannot be read or decoded.
bool Qt(const fs::path& path)
{
    QImage image(QString::fromStdString(path.string()));
    benchmark::DoNotOptimize(image);
    return !image.isNull();
}

void BM_OursBmp(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().bmp, OursForSkins);
}
void BM_QtBmp(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().bmp, Qt);
}
void BM_OursJpegSpeed(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().jpeg, OursForSkins);
}
void BM_OursJpegQuality(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().jpeg, OursBestQuality);
}
void BM_QtJpeg(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().jpeg, Qt);
}

void BM_ProcessStart(benchmark::State& state)
{
    // The path is ignored; going through DecodeLoop gives the same readiness check and error
    // handling as the djpeg runs.
    DecodeLoop(state, BenchFiles().jpeg, [](const fs::path&) { return fwtest::RunsCleanly("true", {}); });
}

void BM_DjpegQuality(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().jpeg, [](const fs::path& p) {
        // Output goes to /dev/null so no file is kept, though djpeg still writes the BMP stream.
        return fwtest::RunsCleanly("djpeg", {"-bmp", "-outfile", "/dev/null", p.string()});
    });
}

void BM_DjpegSpeed(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().jpeg, [](const fs::path& p) {
        // -dct fast selects the fast integer DCT and -nosmooth turns off smooth upsampling.
        return fwtest::RunsCleanly("djpeg", {"-dct", "fast", "-nosmooth", "-bmp", "-outfile", "/dev/null", p.string()});
    });
}

// Real time is reported because the djpeg and true runs spend their time in another process.
BENCHMARK(BM_OursBmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtBmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursJpegSpeed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursJpegQuality)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DjpegSpeed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DjpegQuality)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Qt finds its JPEG reader through the plugin paths of an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
