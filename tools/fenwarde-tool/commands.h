#pragma once

#include <span>
#include <string_view>

// Each sub-command takes its own words (after the sub-command's name) and returns the exit status.
// A refusal prints one line on stderr and returns non-zero.
using ToolArgs = std::span<const std::string_view>;

int PictureCommand(ToolArgs args);
int HexCommand(ToolArgs args);
int MacroStoreCommand(ToolArgs args);
int MacroCommand(ToolArgs args);
int SkinCommand(ToolArgs args);
int UdevRuleCommand(ToolArgs args);
int DoctorCommand(ToolArgs args);
