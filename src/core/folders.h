#pragma once

#include <filesystem>
#include <string_view>

namespace core {

// Folders of the program. Each ends with a '/' so that a file name can be appended; an empty path means
// the folder could not be found.

// The folder of the running program file.
std::filesystem::path ProgramFolder();
// The system's folder for temporary files.
std::filesystem::path TempFolder();

// A data folder of the program lies beside it ("<program folder>/<name>/") in a build tree or a portable
// copy, else in the installed data folder ("<program folder>/../share/fenwarde/<name>/").
std::filesystem::path DataFolderFor(const std::filesystem::path& programFolder, std::string_view name);

// The data folder "skins".
std::filesystem::path SkinsFolderFor(const std::filesystem::path& programFolder);
std::filesystem::path SkinsFolder();

// Settings, profiles and macros: "<program folder>/config/" for a portable copy, else
// "$XDG_CONFIG_HOME/fenwarde/" (only an absolute XDG_CONFIG_HOME counts), else "$HOME/.config/fenwarde/".
std::filesystem::path ConfigFolderFor(const std::filesystem::path& programFolder, bool portableCopy,
                                      std::string_view xdgConfigHome, std::string_view home);
// ConfigFolderFor with this program's folder and environment, through UsableConfigFolder.
std::filesystem::path ConfigFolder();

// A portable copy (or a build tree) has its skins beside it and may write beside itself. An installed
// program never writes settings into its program folder, even when it could (run as root from /usr/bin).
bool IsPortableCopy(const std::filesystem::path& programFolder);

// The folder the rules gave when it is absolute. Empty, after telling the user, when they gave none (or a
// relative one): the program then runs without saving anything, since files are written at absolute paths
// only.
std::filesystem::path UsableConfigFolder(const std::filesystem::path& folder);

// True when files can be created in the folder by this process.
bool IsFolderWritable(const std::filesystem::path& folder);

} // namespace core
