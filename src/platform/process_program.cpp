#include "platform/process_program.h"

#include "platform/program_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

namespace {

bool GivesInlineCode(const Interpreter& interpreter, std::string_view option)
{
    if (option == "--eval" || option == "--print" || option == "--command") {
        return true;
    }
    if (option.size() < 2 || option[1] == '-') {
        return false;
    }
    return option.substr(1).find_first_of(interpreter.inlineCode) != std::string_view::npos;
}

// A path named on the command line: relative ones lie in the process's working folder.
std::string ResolveArgument(const std::string& argument, const std::function<std::string()>& workingFolder)
{
    if (!argument.empty() && argument.front() != '/' && workingFolder) {
        const std::string folder = workingFolder();
        if (!folder.empty()) {
            return ProgramFile(folder + "/" + argument);
        }
    }
    return ProgramFile(argument);
}

void AddOnce(std::vector<std::string>& paths, std::string path)
{
    if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) {
        paths.push_back(std::move(path));
    }
}

void AddWindowsProgram(const ProcessView& process, ProgramStart& start)
{
    const std::string argument = WindowsProgramArgument(process.arguments);
    if (argument.empty()) {
        return;
    }
    const std::string folder = process.workingFolder ? process.workingFolder() : std::string();
    const std::optional<std::string> unix = UnixPathOfWindowsPath(
        argument, [&] { return WinePrefix(process.environment); }, folder);
    if (unix) {
        std::string file = ProgramFile(*unix);
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) {
            AddOnce(start.paths, std::move(file));
            return;
        }
    }
    start.windowsFileName = std::string(WindowsFileName(argument));
}

} // namespace

const Interpreter* FindInterpreter(std::string_view fileName)
{
    static constexpr std::array<Interpreter, 20> kInterpreters = {{
        {"sh", "c"},    {"bash", "c"},   {"dash", "c"},  {"zsh", "c"},     {"ksh", "c"},
        {"mksh", "c"},  {"fish", "c"},   {"csh", "c"},   {"tcsh", "c"},    {"python", "cm"},
        {"pypy", "cm"}, {"perl", "eE"},  {"node", "ep"}, {"nodejs", "ep"}, {"ruby", "e"},
        {"lua", "e"},   {"luajit", "e"}, {"php", "r"},   {"tclsh", ""},    {"wish", ""},
    }};
    // A version follows the name: "python3", "python3.11", "lua5.4", "perl5.36.0".
    const std::size_t end = fileName.find_last_not_of("0123456789.");
    const std::string_view name = end == std::string_view::npos ? std::string_view() : fileName.substr(0, end + 1);
    const auto found = std::find_if(kInterpreters.begin(), kInterpreters.end(),
                                    [&](const Interpreter& interpreter) { return interpreter.name == name; });
    return found == kInterpreters.end() ? nullptr : &*found;
}

std::string ScriptArgument(const Interpreter& interpreter, std::span<const std::string> arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        }
        if (argument.empty() || argument.front() != '-') {
            return argument;
        }
        if (argument == "-" || GivesInlineCode(interpreter, argument)) {
            return {};
        }
    }
    return {};
}

ProgramStart ProgramOfProcess(const ProcessView& process)
{
    ProgramStart start;
    AddOnce(start.paths, ProgramFile(process.executable));
    const std::string name = std::filesystem::path(process.executable).filename().string();
    if (const Interpreter* interpreter = FindInterpreter(name)) {
        const std::string script = ScriptArgument(*interpreter, process.arguments);
        if (!script.empty()) {
            AddOnce(start.paths, ResolveArgument(script, process.workingFolder));
        }
    } else if (IsWineLoader(name)) {
        AddWindowsProgram(process, start);
    }
    return start;
}

} // namespace platform
