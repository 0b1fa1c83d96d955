// What /proc tells of another process: its stat line, its command line and its environment, and the program
// told from them (the interpreter's script, the Wine loader's Windows program and its prefix). The input is cut
// into the three files at the first two 0xFF bytes.
#include "platform/linux/proc_process.h"
#include "platform/process_program.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view files[3];
    for (std::string_view& file : files) {
        const std::size_t end = std::min(rest.find('\xFF'), rest.size());
        file = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    (void)platform::ParseProcStat(files[0]);
    const bool cut = !files[1].empty() && files[1].back() != '\0';
    constexpr std::size_t kMaxArguments = platform::ProcProcess::kMaxArguments;
    const std::vector<std::string> arguments = platform::SplitCommandLine(files[1], cut, kMaxArguments);
    if (arguments.size() > kMaxArguments) {
        std::abort();
    }
    // The program's own name decides how the rest is read: as Wine's loader, an interpreter or any program.
    for (const char* executable : {"/usr/bin/wine64-preloader", "/usr/bin/python3", "/usr/bin/game"}) {
        platform::ProcessView view;
        view.executable = executable;
        view.arguments = arguments;
        view.workingFolder = [] { return std::string("/tmp"); };
        view.environment = [&](std::string_view name) { return platform::EnvironmentValue(files[2], name); };
        const platform::ProgramStart start = platform::ProgramOfProcess(view);
        if (start.paths.empty()) {
            std::abort();
        }
    }
    return 0;
}
