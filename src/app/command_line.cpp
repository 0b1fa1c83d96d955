/*
 * Turns the argument list into CommandLine flags by whole, exact string matches and ignores
 * anything else, then drops "DestroyDelete" unless "Destroy" was also given.
 */
#include "app/command_line.h"

namespace app {

CommandLine ParseCommandLine(std::span<const std::string> arguments)
{
    CommandLine words;
    for (const std::string& argument : arguments) {
        if (argument == "Destroy") {
            words.destroy = true;
        } else if (argument == "DestroyDelete") {
            words.destroyDelete = true;
        } else if (argument == "Hide") {
            words.hide = true;
        } else if (argument == "Demo") {
            words.demo = true;
        } else if (argument == "Beta") {
            words.beta = true;
        } else if (argument == "Simulate") {
            words.simulate = true;
        }
    }
    // This runs after the whole loop, so the order of the words does not matter: "DestroyDelete
    // Destroy" keeps both flags, while "DestroyDelete" alone keeps neither.
    if (!words.destroy) {
        words.destroyDelete = false;
    }
    return words;
}

} // namespace app
