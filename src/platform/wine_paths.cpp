/*
 * Finds the Windows program a Wine loader runs and turns its path into a Unix path:
 * WindowsProgramArgument takes the .exe path from the loader's arguments, WinePrefix picks the
 * prefix from the environment, and UnixPathOfWindowsPath maps drive letters into that prefix, or a
 * relative path into the working folder.
 */
#include "platform/wine_paths.h"

#include "core/text.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform {

namespace {

// Wine's own arguments come first (the loader, the wine binary); the program is among the first few.
constexpr std::size_t kArgumentsLooked = 8;
constexpr std::string_view kExe = ".exe";

// ASCII letters only.
bool IsDriveLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string WithSlashes(std::string_view path)
{
    std::string unix(path);
    std::replace(unix.begin(), unix.end(), '\\', '/');
    return unix;
}

std::optional<std::string> Set(const EnvironmentLookup& environment, std::string_view name)
{
    // A variable set to an empty text counts as not set.
    std::optional<std::string> value = environment ? environment(name) : std::nullopt;
    return value && !value->empty() ? value : std::nullopt;
}

} // namespace

bool IsWineLoader(std::string_view fileName)
{
    constexpr std::array<std::string_view, 4> kLoaders = {"wine-preloader", "wine64-preloader", "wine", "wine64"};
    return std::find(kLoaders.begin(), kLoaders.end(), fileName) != kLoaders.end();
}

std::string WindowsProgramArgument(std::span<const std::string> arguments)
{
    for (std::size_t i = 0; i < std::min(arguments.size(), kArgumentsLooked); ++i) {
        std::string_view argument = arguments[i];
        if (!argument.empty() && argument.front() == '"') {
            argument.remove_prefix(1);
        }
        // Each dot is tried in turn: for the argument "C:\Games\Run.exe" -windowed, with its
        // quotes, the leading quote is dropped and the path ends where the closing quote follows
        // .exe. A match needs text before the dot and a quote, a space or the end after .exe, so
        // Run.exex keeps searching.
        for (std::size_t at = argument.find('.'); at != std::string_view::npos; at = argument.find('.', at + 1)) {
            const std::size_t end = at + kExe.size();
            if (at == 0 || end > argument.size() || !core::EqualsNoCase(argument.substr(at, kExe.size()), kExe)) {
                continue;
            }
            if (end == argument.size() || argument[end] == '"' || argument[end] == ' ') {
                return std::string(argument.substr(0, end));
            }
        }
    }
    return {};
}

std::optional<std::string> WinePrefix(const EnvironmentLookup& environment)
{
    if (std::optional<std::string> prefix = Set(environment, "WINEPREFIX")) {
        return prefix;
    }
    if (std::optional<std::string> compat = Set(environment, "STEAM_COMPAT_DATA_PATH")) {
        return *compat + "/pfx";
    }
    if (std::optional<std::string> home = Set(environment, "HOME")) {
        return *home + "/.wine";
    }
    return std::nullopt;
}

std::optional<std::string> UnixPathOfWindowsPath(std::string_view path,
                                                 const std::function<std::optional<std::string>()>& prefix,
                                                 const std::string& workingFolder)
{
    if (path.empty()) {
        return std::nullopt;
    }
    if (path.front() == '/') {
        return std::string(path);
    }
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        // Setting bit 0x20 lowercases an ASCII letter, so D and d name the same drive.
        const char drive = static_cast<char>(path[0] | 0x20);
        std::string rest = WithSlashes(path.substr(2));
        // E.g. "C:" alone gives "/", which is the prefix's drive_c folder itself.
        if (rest.empty() || rest.front() != '/') {
            rest.insert(rest.begin(), '/');
        }
        if (drive == 'z') {
            return rest;
        }
        // The prefix is asked for only here, after Z: has been ruled out.
        const std::optional<std::string> folder = prefix ? prefix() : std::nullopt;
        if (!folder) {
            return std::nullopt;
        }
        // E.g. "D:\Games\Run.exe" with prefix P gives P/dosdevices/d:/Games/Run.exe.
        return drive == 'c' ? *folder + "/drive_c" + rest : *folder + "/dosdevices/" + drive + ":" + rest;
    }
    // "\\server\share", "\\?\": nothing Wine maps to a plain Unix path.
    if (path.front() == '\\' || workingFolder.empty()) {
        return std::nullopt;
    }
    // E.g. "bin\Run.exe" in working folder /work gives /work/bin/Run.exe.
    return workingFolder + "/" + WithSlashes(path);
}

std::string_view WindowsFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    // A path with no separator is itself the file name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace platform
