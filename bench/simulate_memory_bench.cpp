// Peak memory of the real program with its two software keyboards ("Simulate"), offscreen: started in a folder
// of its own, it builds the pages of both models at start-up; once both keyboards are attached (their profile
// files written, their settings sent and then the live state, after which the main window shows) and its
// resident size has stopped growing, the kernel's high-water mark of its resident set (VmHWM) is its peak. The
// target is 60 MiB ("target_ratio" is the peak over it); the iteration time is the start-up up to both keyboards
// attached.

#include "tests/support/poll.h"
#include "tests/support/temp_folder.h"

#include "device/model_table.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kTargetMiB = 60.0;

// A number of kilobytes from the process's status file, by its field name ("VmHWM", "VmRSS").
std::optional<double> StatusKiB(qint64 pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string name;
    double value = 0;
    std::string unit;
    while (status >> name) {
        if (name == field + ":" && status >> value >> unit) {
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return std::nullopt;
}

// Whether every software keyboard has logged that it was sent the live state.
bool LiveStateOnEveryKeyboard(const fs::path& log)
{
    std::ifstream file(log);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const device::ModelEntry& model : device::kModelTable) {
        if (text.find("the " + std::string(model.name) + " software keyboard shows the live state") ==
            std::string::npos) {
            return false;
        }
    }
    return true;
}

std::size_t FilesWithExtension(const fs::path& folder, const std::string& extension)
{
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        count += entry.path().extension() == extension ? 1 : 0;
    }
    return count;
}

void BM_SimulatePeakMemory(benchmark::State& state)
{
    double peakKiB = 0;
    for (auto _ : state) {
        // A copy of the program in a folder of its own, so that its settings and profiles land there.
        const fwtest::TempFolder folder("simulate-memory");
        const fs::path built = fs::path(FW_BINARY_DIR) / "src" / "app";
        fs::create_directories(folder.Path() / "runtime");
        fs::permissions(folder.Path() / "runtime", fs::perms::owner_all);
        fs::copy_file(built / "fenwarde", folder.Path() / "fenwarde");
        fs::create_directory_symlink(fs::canonical(built / "skins"), folder.Path() / "skins");

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder.Path() / "runtime").string()));
        // The software keyboards log what they are sent.
        environment.insert("FENWARDE_LOG", "hid");
        program.setProcessEnvironment(environment);
        const fs::path log = folder.Path() / "program.log";
        program.setStandardErrorFile(QString::fromStdString(log.string()));
        const auto start = std::chrono::steady_clock::now();
        program.start(QString::fromStdString((folder.Path() / "fenwarde").string()), {"Simulate"});
        if (!program.waitForStarted(5000)) {
            state.SkipWithError("the program did not start");
            return;
        }
        const fs::path config = folder.Path() / "config";
        const bool attached = fwtest::PollUntil(
            [&] {
                return FilesWithExtension(config, ".NFW") == 5 && FilesWithExtension(config, ".Q2") == 5 &&
                       LiveStateOnEveryKeyboard(log);
            },
            60s);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        // Settled: the high-water mark no longer grows within half a second.
        double last = -1;
        fwtest::PollUntil(
            [&] {
                const double now = StatusKiB(program.processId(), "VmHWM").value_or(-1);
                const bool settled = now == last;
                last = now;
                return settled;
            },
            10s, 500ms);
        const std::optional<double> peak = StatusKiB(program.processId(), "VmHWM");
        program.kill();
        program.waitForFinished(5000);
        if (!attached || !peak) {
            state.SkipWithError(attached ? "no memory figures of the program" : "the keyboards were not attached");
            return;
        }
        peakKiB = std::max(peakKiB, *peak);
    }
    state.counters["peak_mib"] = peakKiB / 1024;
    state.counters["target_ratio"] = peakKiB / 1024 / kTargetMiB;
}

BENCHMARK(BM_SimulatePeakMemory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
