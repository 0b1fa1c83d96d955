// A 29696-byte application (0x8000..0xF3FF) as an Intel HEX file turned into the 64 KB image: our
// reader side by side with `objcopy -I ihex -O binary` on the same file, both from the file on disk.

#include "tests/support/run_tool.h"
#include "tests/support/synthetic_firmware.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "device/firmware_image.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Writes the built-in firmware's application part, from kApplicationStart to the end of the image,
// as an Intel HEX file addressed from that start; ok records whether the write succeeded.
struct HexFile
{
    HexFile()
    {
        const std::vector<std::uint8_t> data = fwtest::MakeBuiltInFirmware(device::kVq47Firmware);
        const std::string text = fwtest::ToIntelHex(core::Bytes(data).subspan(device::protocol::kApplicationStart),
                                                    device::protocol::kApplicationStart);
        hex = folder / "app.hex";
        ok = core::WriteFileAtomic(hex, core::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // Members are initialised before the constructor body runs, so the folder exists when hex is
    // placed in it.
    fwtest::TempFolder folder{"fw-hex-bench"};
    std::filesystem::path hex;
    bool ok = false;
};

const HexFile& File()
{
    // Made once, on first use, and shared by both benchmarks so they read the same file.
    static const HexFile file;
    return file;
}

void BM_HexToImage_Ours(benchmark::State& state)
{
    if (!File().ok) {
        state.SkipWithError("cannot write the HEX file");
        return;
    }
    for (auto _ : state) {
        // Each iteration reads and parses the file from disk, as objcopy does.
        device::HexFileLoad load = device::LoadFirmwareFromHexFile(File().hex);
        if (!load.image) {
            state.SkipWithError("the HEX file was refused");
            return;
        }
        benchmark::DoNotOptimize(load.image->sum);
    }
    // Throughput is counted in application bytes, 29696 per run, not in the size of the HEX text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 29696);
}

void BM_HexToImage_Objcopy(benchmark::State& state)
{
    if (!File().ok || !fwtest::ProgramOnPath("objcopy")) {
        state.SkipWithError("objcopy is not installed");
        return;
    }
    // The arguments are built once; each run overwrites objcopy.bin, and the timed span includes
    // starting the process.
    const std::vector<std::string> arguments = {
        "-I", "ihex", "-O", "binary", File().hex.string(), (File().folder / "objcopy.bin").string()};
    for (auto _ : state) {
        if (!fwtest::RunsCleanly("objcopy", arguments)) {
            state.SkipWithError("objcopy failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 29696);
}

BENCHMARK(BM_HexToImage_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HexToImage_Objcopy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
