/*
 * Finds the program's folders from the running executable's location and the environment.
 * ProgramFolder reads the /proc/self/exe link. Data folders are looked for beside the program,
 * else under ../share/fenwarde. ConfigFolder chooses among a portable copy's own config folder,
 * XDG_CONFIG_HOME and HOME, and hands the result to UsableConfigFolder, which logs when none
 * applies. The *For functions take the program folder and environment as arguments, so they can be
 * given values directly.
 */
#include "core/folders.h"

#include "core/log.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

std::filesystem::path WithSlash(const std::filesystem::path& folder)
{
    // Appending an empty name adds a trailing separator: "/opt/fw" becomes "/opt/fw/". An empty
    // path stays empty, so "not found" remains recognizable.
    return folder.empty() ? folder : folder / "";
}

std::string_view Environment(const char* name)
{
    // An unset variable gives an empty view, which callers treat like a variable set to nothing.
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

std::filesystem::path ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // On Linux, /proc/self/exe links to the running program. If it cannot be read, the result is
    // empty.
    return error ? std::filesystem::path() : WithSlash(program.parent_path());
}

std::filesystem::path TempFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path() : WithSlash(folder);
}

std::filesystem::path DataFolderFor(const std::filesystem::path& programFolder, std::string_view name)
{
    if (programFolder.empty()) {
        return {};
    }
    std::error_code error;
    // For example, "/opt/fw/" with "skins" gives "/opt/fw/skins/".
    const std::filesystem::path beside = programFolder / name / "";
    if (std::filesystem::is_directory(beside, error)) {
        return beside;
    }
    // For example, "/usr/bin/" gives "/usr/bin/../share/fenwarde/skins/", normalized to
    // "/usr/share/fenwarde/skins/". This folder is returned without checking that it exists.
    return (programFolder / ".." / "share" / "fenwarde" / name / "").lexically_normal();
}

std::filesystem::path SkinsFolderFor(const std::filesystem::path& programFolder)
{
    return DataFolderFor(programFolder, "skins");
}

std::filesystem::path SkinsFolder()
{
    return SkinsFolderFor(ProgramFolder());
}

std::filesystem::path ConfigFolderFor(const std::filesystem::path& programFolder, bool portableCopy,
                                      std::string_view xdgConfigHome, std::string_view home)
{
    if (!programFolder.empty() && portableCopy) {
        return programFolder / "config" / "";
    }
    const std::filesystem::path xdg(xdgConfigHome);
    // An empty or relative XDG_CONFIG_HOME is passed over in favour of HOME.
    if (xdg.is_absolute()) {
        return (xdg / "fenwarde" / "").lexically_normal();
    }
    const std::filesystem::path homeFolder(home);
    if (homeFolder.is_absolute()) {
        return (homeFolder / ".config" / "fenwarde" / "").lexically_normal();
    }
    return {};
}

std::filesystem::path ConfigFolder()
{
    const std::filesystem::path program = ProgramFolder();
    return UsableConfigFolder(
        ConfigFolderFor(program, IsPortableCopy(program), Environment("XDG_CONFIG_HOME"), Environment("HOME")));
}

bool IsPortableCopy(const std::filesystem::path& programFolder)
{
    std::error_code error;
    return !programFolder.empty() && std::filesystem::is_directory(programFolder / "skins", error) &&
           IsFolderWritable(programFolder);
}

std::filesystem::path UsableConfigFolder(const std::filesystem::path& folder)
{
    if (folder.empty() || !folder.is_absolute()) {
        Log(LogCategory::User, "no folder for the settings: this is no portable copy and neither "
                               "XDG_CONFIG_HOME nor HOME is an absolute path; nothing is saved in this run");
        return {};
    }
    return folder;
}

bool IsFolderWritable(const std::filesystem::path& folder)
{
    std::error_code error;
    // Creating an entry needs both write and search permission. access checks them with the
    // process's real user and group IDs.
    return !folder.empty() && std::filesystem::is_directory(folder, error) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace core
