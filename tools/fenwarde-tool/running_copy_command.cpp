// "profile" and "status": questions to the running copy of the program over its private socket. The
// running copy answers only its own user; a profile switch there goes the way of a program switch.
#include "commands.h"

#include "app/instance_messages.h"
#include "device/class_device.h"
#include "device/model_table.h"
#include "platform/instance_channel.h"
#include "platform/linux/instance_client.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// A switch waits for the profile to be written to the keyboard.
constexpr std::chrono::seconds kAnswerLimit(30);

// Compares two words for equality ignoring ASCII case, byte by byte, after checking their lengths.
// For example, "vq47" matches "VQ47", while "VQ4" does not.
bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The model table's index of a model named by its code ("VQ47") or short name ("Fenwarde").
std::optional<std::uint32_t> ModelIndexOf(std::string_view word)
{
    // Both the code and the name are compared, and the first table entry that matches either one
    // wins. The result is that entry's position in the table.
    for (std::size_t i = 0; i < device::kModelTable.size(); ++i) {
        if (SameWord(word, device::kModelTable[i].code) || SameWord(word, device::kModelTable[i].name)) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ProfileNumberOf(std::string_view word)
{
    // Accepts one digit from '1' up to kProfileCount and returns it counted from zero, so "3"
    // gives 2. A word longer than one character, such as "10", is always refused.
    if (word.size() != 1 || word[0] < '1' || word[0] >= '1' + device::kProfileCount) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(word[0] - '1');
}

int Ask(const platform::InstanceMessage& message)
{
    const std::filesystem::path folder = platform::InstanceFolder();
    // An empty instance folder is passed on as an empty path rather than being joined with the
    // semaphore name.
    const platform::AskResult result =
        platform::AskRunningCopy(folder.empty() ? folder : folder / app::kSemaphoreName, message, kAnswerLimit);
    // Every outcome other than Answered prints one line and exits 3. This keeps it apart from
    // usage errors (2) and refusals by the running copy (1).
    switch (result.outcome) {
    case platform::AskOutcome::NoRunningCopy:
        std::fprintf(stderr, "fenwarde is not running\n");
        return 3;
    case platform::AskOutcome::OtherUser:
        std::fprintf(stderr, "the program's socket belongs to another user: nothing was sent\n");
        return 3;
    case platform::AskOutcome::NoAnswer:
        std::fprintf(stderr, "the running fenwarde did not answer\n");
        return 3;
    case platform::AskOutcome::Answered:
        break;
    }
    // An answer starting with the OK marker goes to stdout and exits 0; any other answer goes to
    // stderr and exits 1. The marker is stripped, and an answer that begins with neither marker is
    // printed whole.
    const bool ok = result.answer.starts_with(app::kAnswerOk);
    const std::string_view first = ok ? app::kAnswerOk : app::kAnswerError;
    const std::string text = result.answer.starts_with(first) ? result.answer.substr(first.size()) : result.answer;
    std::fputs(text.c_str(), ok ? stdout : stderr);
    return ok ? 0 : 1;
}

} // namespace

int StatusCommand(ToolArgs args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: fenwarde-tool status\n");
        return 2;
    }
    // The status request carries no argument, so its value is 0.
    return Ask({app::kMsgToolStatus, 0, app::kInstanceTag});
}

int ProfileCommand(ToolArgs args)
{
    // With a single word the model stays the default shown model. Any count other than one or two
    // words leaves the profile empty and falls through to the usage line.
    std::optional<std::uint32_t> model = app::kShownModel;
    std::optional<std::uint32_t> profile;
    if (args.size() == 1) {
        profile = ProfileNumberOf(args[0]);
    } else if (args.size() == 2) {
        model = ModelIndexOf(args[0]);
        profile = ProfileNumberOf(args[1]);
    }
    if (!model || !profile) {
        std::fprintf(stderr, "usage: fenwarde-tool profile [VQ47|VQ31] N   (N from 1 to %d)\n", device::kProfileCount);
        return 2;
    }
    // The profile goes in the low byte and the model index above it. For example, model index 1
    // with word "3" sends 2 + 256 = 258.
    return Ask({app::kMsgSelectProfile, *profile + 256 * *model, app::kInstanceTag});
}

int RgbServerCommand(ToolArgs args)
{
    if (args.size() != 1 || (!SameWord(args[0], "on") && !SameWord(args[0], "off"))) {
        std::fprintf(stderr, "usage: fenwarde-tool rgb-server on|off\n");
        return 2;
    }
    // "on" and "off" are matched ignoring case. "on" sends 1 and "off" sends 0.
    return Ask({app::kMsgToolRgbServer, SameWord(args[0], "on") ? 1u : 0u, app::kInstanceTag});
}
