#pragma once

#include "platform/program_starts.h"
#include "platform/wine_paths.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What is known of a process, as its program is told from it. The working folder and the environment are asked
// for only when they are needed (a relative path, a Wine prefix).
struct ProcessView
{
    // The path of its executable.
    std::string executable;
    // Its command line, the program's own name first.
    std::vector<std::string> arguments;
    // Its working folder; empty when unknown.
    std::function<std::string()> workingFolder;
    EnvironmentLookup environment;
};

// A script interpreter, which runs the script named by its first argument.
struct Interpreter
{
    std::string_view name;
    // The letters of its short options that give the code on the command line instead ("-c" of a shell).
    std::string_view inlineCode;
};

// The interpreter an executable (its file name) is, with or without a version ("python3.11"): a shell, Python,
// Perl, Node, Ruby, Lua, PHP, Tcl; null for any other program.
const Interpreter* FindInterpreter(std::string_view fileName);

// The script an interpreter's command line runs: the first argument after the interpreter that is no option
// ("--" ends the options). None when an option gives the code inline ("-c", "-lc" of a shell, "-e" of Perl,
// "-m" of Python, "--eval") or the script comes from standard input ("-").
std::string ScriptArgument(const Interpreter& interpreter, std::span<const std::string> arguments);

// The files a process runs: its executable, the script its interpreter runs, the Windows program its Wine
// loader runs (or that program's file name alone when its folder cannot be told). The process's id is left
// to the caller.
ProgramStart ProgramOfProcess(const ProcessView& process);

} // namespace platform
