#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Where a Windows program that Wine or Proton runs lies on this system, from the loader's command line.

// Whether an executable (its file name) is a Wine loader, whose process runs a Windows program.
bool IsWineLoader(std::string_view fileName);

// The Windows program a Wine loader's command line names: the first of its first arguments that is a path to
// an ".exe" (any letter case). Wine may put the whole Windows command line into one argument
// ("C:\Games\Run.exe -windowed"): the path ends at the ".exe". Quotes around it are dropped. Empty when none.
std::string WindowsProgramArgument(std::span<const std::string> arguments);

// A variable of the loader's environment; none when it is not set or cannot be read.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The Wine prefix of a process: WINEPREFIX, else Proton's STEAM_COMPAT_DATA_PATH with "/pfx", else Wine's
// default "$HOME/.wine"; none when the environment tells none of them.
std::optional<std::string> WinePrefix(const EnvironmentLookup& environment);

// The Unix path of a program path as Wine takes it: a Unix path as it is; "Z:\" is the root folder; "C:\" and the
// other drive letters lie in the prefix (drive_c, dosdevices/<letter>:), so none without a prefix (asked for only
// then). A relative path lies in the working folder (none when unknown). Backslashes become slashes.
std::optional<std::string> UnixPathOfWindowsPath(std::string_view path,
                                                 const std::function<std::optional<std::string>()>& prefix,
                                                 const std::string& workingFolder);

// The file name of a Windows or Unix path: what follows the last backslash or slash.
std::string_view WindowsFileName(std::string_view path);

} // namespace platform
