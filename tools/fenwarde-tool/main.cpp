/*
 * Dispatches the first command-line word to a sub-command by exact, case-sensitive match in a
 * fixed table, and passes it the remaining words as views into argv. With no word, or a word no
 * entry matches, it prints every usage line on stderr and exits 2. Otherwise the exit status is
 * whatever the sub-command returns.
 */
#include "commands.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// One table row: the word that selects it, the usage line printed verbatim, and the function run
// with the words after that word.
struct Command
{
    std::string_view name;
    std::string_view usage;
    int (*run)(ToolArgs);
};

// The table's order is both the order of the usage listing and the search order, so the first
// entry with a matching name wins.
constexpr Command kCommands[] = {
    {"picture", "picture IN OUT.bmp      decode a skin picture and write it as a 24-bit BMP", PictureCommand},
    {"hex", "hex FILE OUT.bin        read an Intel HEX firmware file, write the 64 KB image, print its sum",
     HexCommand},
    {"macro-store", "macro-store FILE        list the macros of a macro.lum store", MacroStoreCommand},
    {"macro", "macro FILE              show the macro of a .macro exchange file", MacroCommand},
    {"skin", "skin FILE.ini           list the elements of a skin description: rectangles, text areas, slants",
     SkinCommand},
    {"udev-rule", "udev-rule OUT.rules [PROBE]  the udev rule that opens the keyboards' vendor interface to the user",
     UdevRuleCommand},
    {"udev-probe", "udev-probe SYSFS-PATH   for the udev rule: is this hidraw node a keyboard's vendor interface",
     UdevProbeCommand},
    {"doctor", "doctor [--root DIR]      what keeps the program from the keyboards: nodes, rule, display, tray",
     DoctorCommand},
    {"status", "status                  the keyboards the running program sees: firmware, profile", StatusCommand},
    {"profile", "profile [VQ47|VQ31] N   switch the running program's keyboard to profile N (1..5)", ProfileCommand},
    {"rgb-server", "rgb-server on|off       let other programs drive the lights (OpenRGB SDK, loopback only)",
     RgbServerCommand},
};

int Usage()
{
    std::fprintf(stderr, "usage: fenwarde-tool COMMAND ARGS...\n");
    for (const Command& command : kCommands) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Usage();
    }
    // The views point into argv, which stays valid for the whole run, so the sub-command may keep
    // them while it runs. With exactly one word the span is empty.
    const std::vector<std::string_view> words(argv + 2, argv + argc);
    for (const Command& command : kCommands) {
        if (command.name == argv[1]) {
            return command.run(words);
        }
    }
    return Usage();
}
