// Decoding a 1000x700 skin picture (BMP and JPEG): ours, Qt's QImage, and the djpeg program. djpeg runs as a
// process, so the cost of starting a process (BM_ProcessStart, /bin/true) is measured beside it: djpeg's
// own decode time is BM_Djpeg* minus BM_ProcessStart. Times are wall-clock times, as a process takes them.

#include "core/bmp_file.h"
#include "core/picture.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// Panels, gradients, thin lines and some noise: what a skin picture holds.
core::Bitmap24 SkinPicture()
{
    core::Bitmap24 picture = *core::Bitmap24::Create(kWidth, kHeight);
    std::mt19937 random(1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool panel = (x / 125 + y / 100) % 3 == 0;
            const bool line = x % 50 == 0 || y % 35 == 0;
            const int grain = static_cast<int>(random() % 9) - 4;
            auto shade = [grain](int value) { return static_cast<std::uint8_t>(std::clamp(value + grain, 0, 255)); };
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

struct Files
{
    fs::path folder;
    fs::path bmp;
    fs::path jpeg;
    bool ready = false;
};

const Files& BenchFiles()
{
    static const Files files = [] {
        Files f;
        f.folder = fs::temp_directory_path() / ("fw_picture_bench_" + std::to_string(::getpid()));
        fs::create_directories(f.folder);
        f.bmp = f.folder / "skin.bmp";
        f.jpeg = f.folder / "skin.jpg";
        const std::string command =
            "cjpeg -quality 90 -outfile '" + f.jpeg.string() + "' '" + f.bmp.string() + "' >/dev/null 2>&1";
        f.ready = core::WriteBmp24(f.bmp, SkinPicture()) && std::system(command.c_str()) == 0;
        return f;
    }();
    return files;
}

bool RunProcess(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    DecodeLoop(state, BenchFiles().jpeg, [](const fs::path&) { return RunProcess({"true"}); });
}

void BM_DjpegQuality(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().jpeg, [](const fs::path& p) {
        return RunProcess({"djpeg", "-bmp", "-outfile", "/dev/null", p.string()});
    });
}

void BM_DjpegSpeed(benchmark::State& state)
{
    DecodeLoop(state, BenchFiles().jpeg, [](const fs::path& p) {
        return RunProcess({"djpeg", "-dct", "fast", "-nosmooth", "-bmp", "-outfile", "/dev/null", p.string()});
    });
}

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
    std::error_code error;
    fs::remove_all(BenchFiles().folder, error);
    return 0;
}
