#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

// Each sub-command takes its own words (after the sub-command's name) and returns the exit status.
// A refusal prints one line on stderr and returns non-zero.
using ToolArgs = std::span<const std::string_view>;

// A file named on the command line, from the current folder: the program's file functions take absolute
// paths only.
inline std::filesystem::path ToolPath(std::string_view word)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(word), error);
    return error ? std::filesystem::path(word) : absolute;
}

int PictureCommand(ToolArgs args);
int HexCommand(ToolArgs args);
int MacroStoreCommand(ToolArgs args);
int MacroCommand(ToolArgs args);
int SkinCommand(ToolArgs args);
int UdevRuleCommand(ToolArgs args);
int UdevProbeCommand(ToolArgs args);
int DoctorCommand(ToolArgs args);
int StatusCommand(ToolArgs args);
int ProfileCommand(ToolArgs args);
int RgbServerCommand(ToolArgs args);
