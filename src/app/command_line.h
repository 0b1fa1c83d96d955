#pragma once

#include <span>
#include <string>

namespace app {

// The words the program understands on its command line. Each argument is compared whole and
// case-sensitively; unknown arguments are ignored and several words may be combined.
struct CommandLine
{
    bool destroy = false;       // "Destroy": end the running copy, then this one
    bool destroyDelete = false; // "DestroyDelete": with "Destroy", the running copy deletes its settings
    bool hide = false;          // "Hide": the first keyboard does not open the main window
    bool demo = false;          // "Demo": every model is a virtual device
    bool beta = false;          // "Beta": accepted, changes nothing
    bool simulate = false;      // "Simulate": one software keyboard of each model is attached

    bool operator==(const CommandLine&) const = default;
};

// The words of the arguments (without the program name). "DestroyDelete" counts only with "Destroy".
CommandLine ParseCommandLine(std::span<const std::string> arguments);

} // namespace app
