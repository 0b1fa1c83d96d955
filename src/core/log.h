#pragma once

#include <functional>
#include <string_view>

namespace core {

// What a message is about. User messages are always written: they tell the person running the program
// something that needs them (a missing udev rule, a file that cannot be read). The others are quiet until
// switched on by name in the environment variable FENWARDE_LOG, e.g. FENWARDE_LOG=hid,device or
// FENWARDE_LOG=all.
enum class LogCategory
{
    User,
    Hid,
    Device,
    Files,
    Skin,
    Macro,
    Update,
    Instance,
    App,
    Rgb, // the lighting server for other programs
};

// The name used in FENWARDE_LOG and in front of each message ("hid", "device", ...).
std::string_view LogCategoryName(LogCategory category);

// Whether messages of the category are written; a caller can skip building an expensive message.
bool LogEnabled(LogCategory category);

// Writes one message as one line when its category is on. Safe from any thread.
void Log(LogCategory category, std::string_view message);

// Switches categories on from a comma-separated list of names or "all" (what FENWARDE_LOG holds);
// everything else off except User. Returns false when a name is unknown; the known ones still apply.
bool SetLogCategories(std::string_view names);

// Where enabled messages go: standard error unless a test catches them. Returns the sink it replaced;
// an empty sink restores standard error. The sink is called under a lock, one message at a time.
using LogSink = std::function<void(LogCategory category, std::string_view message)>;
LogSink SetLogSink(LogSink sink);

} // namespace core
