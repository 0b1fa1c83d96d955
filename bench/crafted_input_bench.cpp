// Small crafted files that declare far more than they hold, as a skin pack from anywhere may: how long each
// takes to be refused (or, within the budgets, read). Before the budgets the JPEG took 8.6 s, the INI
// description 14.9 s and the BMP 2-3 s.

#include "tests/support/crafted_pictures.h"
#include "tests/support/temp_folder.h"

#include "core/bmp_file.h"
#include "core/ini_file.h"
#include "core/jpeg_file.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A progressive JPEG: size x size, the given number of scans, with or without data in them.
void BM_CraftedJpeg(benchmark::State& state)
{
    const auto jpeg = crafted::MakeProgressiveJpeg(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)),
                                                   static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::DecodeJpeg(jpeg, core::JpegPerformance::BestSpeed));
    }
}
// Larger than any picture; damaged from the first scan; endless well-formed scans; ten scans that decode.
BENCHMARK(BM_CraftedJpeg)
    ->Args({8192, 1000, 0})
    ->Args({2048, 1000, 0})
    ->Args({2048, 999, 1})
    ->Args({2048, 10, 1})
    ->Unit(benchmark::kMillisecond);

// A run-length BMP of size x size: larger than any picture, or the largest allowed.
void BM_CraftedBmp(benchmark::State& state)
{
    const auto file = crafted::MakeRunLengthBmp(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (auto bmp = core::BmpFile::Parse(file)) {
            benchmark::DoNotOptimize(bmp->ToBitmap24());
        }
    }
}
BENCHMARK(BM_CraftedBmp)->Arg(8192)->Arg(2048)->Unit(benchmark::kMillisecond);

// A skin description of 8,388,609 empty lines, refused from its size; and 1 MiB of them, read.
void BM_CraftedIni(benchmark::State& state)
{
    const fwtest::TempFolder folder("fw_crafted");
    const fs::path file = folder / "crafted.ini";
    std::ofstream(file, std::ios::binary) << std::string(static_cast<std::size_t>(state.range(0)), '\n');
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::IniDocument::Load(file));
    }
}
BENCHMARK(BM_CraftedIni)->Arg(8 * 1024 * 1024 + 1)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
