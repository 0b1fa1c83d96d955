/*
 * Answers the command-line tool's questions sent to the running copy. AnswerToolMessage accepts
 * only messages carrying the instance tag and hands status, profile-select and lighting-server
 * requests to helpers. Every reply is built by Answer, which puts the ok or error mark first.
 * Profile switching checks the model, its readiness, the profile range and the window's busy hook
 * before it calls the switch hook.
 */
#include "app/tool_requests.h"

#include "app/header_texts.h"
#include "app/instance_messages.h"
#include "core/text.h"
#include "device/model_table.h"

#include <cstddef>

namespace app {

namespace {

// Ends with exactly one newline: text "x" gives first + "x\n", while text "x\n" is kept as it is.
std::string Answer(std::string_view first, const std::string& text)
{
    return std::string(first) + text + (text.ends_with('\n') ? "" : "\n");
}

// The model's code when the program's model table has a row for its index.
std::string CodeOf(int index)
{
    // An index outside the table, such as -1, gives "model -1".
    return index >= 0 && static_cast<std::size_t>(index) < device::kModelTable.size()
               ? std::string(device::kModelTable[static_cast<std::size_t>(index)].code)
               : "model " + std::to_string(index);
}

std::string StatusText(const ModelRegistry& models)
{
    std::string text;
    models.ForEach([&](int index, device::TClassDevice& model) {
        // Models that are not ready are skipped; when none are ready, the fixed "no keyboard" text
        // is returned.
        if (!model.IsReady(false)) {
            return;
        }
        const std::int32_t version = model.FirmwareVersion();
        text += CodeOf(index) + " \"" + core::PrintableText(model.ProductName()) + "\": firmware " +
                (version > 0 ? FirmwareText(static_cast<std::uint16_t>(version)) : std::string("unknown")) +
                ", profile " + std::to_string(model.CurrentProfile() + 1) + (model.IsDemo() ? ", simulated" : "") +
                (model.IsReady(true) ? "" : ", being read") + (index == models.CurrentIndex() ? ", shown" : "") + "\n";
    });
    return text.empty() ? "no keyboard is connected\n" : text;
}

std::string SwitchProfile(std::uint32_t wParam, const ModelRegistry& models, const ToolAnswerHooks& hooks)
{
    // wParam layout: bits 0-7 hold the zero-based profile, bits 8-15 the model or kShownModel, and
    // any higher bit is rejected below. For example, 0x0102 means model 1, profile index 2,
    // reported as profile 3.
    const std::uint32_t modelByte = (wParam >> 8) & 0xFF;
    const int model = modelByte == kShownModel ? models.CurrentIndex() : static_cast<int>(modelByte);
    const int profile = static_cast<int>(wParam & 0xFF);
    device::TClassDevice* target = models.At(model);
    if (target == nullptr || (wParam >> 16) != 0) {
        return Answer(kAnswerError, "the program has no such keyboard model");
    }
    if (!target->IsReady(false)) {
        return Answer(kAnswerError, "no " + CodeOf(model) + " keyboard is connected");
    }
    if (!target->IsReady(true)) {
        return Answer(kAnswerError, "the " + CodeOf(model) + " keyboard is still being read");
    }
    // The mask keeps profile in 0..255, so only the upper bound needs checking.
    if (profile >= device::kProfileCount) {
        return Answer(kAnswerError, "the profile must be 1 to " + std::to_string(device::kProfileCount));
    }
    // A missing busy hook counts as nothing standing in the way.
    if (const std::string busy = hooks.busyReason ? hooks.busyReason() : std::string(); !busy.empty()) {
        return Answer(kAnswerError, "no profile can be switched now: " + busy);
    }
    if (hooks.switchProfile) {
        hooks.switchProfile(model, profile);
    }
    // A keyboard busy with another operation switches once that has ended.
    if (target->Sequencer().IsQueued(device::SequenceKind::ProfileSwitch)) {
        return Answer(kAnswerOk, CodeOf(model) + ": profile " + std::to_string(profile + 1) + " once the keyboard's " +
                                     "current operation has ended");
    }
    // Otherwise it reports the profile the keyboard holds now.
    return Answer(kAnswerOk, CodeOf(model) + ": profile " + std::to_string(target->CurrentProfile() + 1));
}

} // namespace

std::optional<std::string> AnswerToolMessage(const platform::InstanceMessage& message, const ModelRegistry& models,
                                             const ToolAnswerHooks& hooks)
{
    // Messages without the tag go back to the window's own handling.
    if (message.lParam != kInstanceTag) {
        return std::nullopt;
    }
    switch (message.message) {
    case kMsgToolStatus:
        // Only wParam 0 is a known status question.
        return message.wParam == 0 ? Answer(kAnswerOk, StatusText(models)) : Answer(kAnswerError, "unknown question");
    case kMsgSelectProfile:
        return SwitchProfile(message.wParam, models, hooks);
    case kMsgToolRgbServer: {
        // wParam 0 switches the server off and 1 switches it on; any other value is unknown.
        if (message.wParam > 1) {
            return Answer(kAnswerError, "unknown question");
        }
        if (!hooks.switchRgbServer) {
            return Answer(kAnswerError, "the program has no lighting server");
        }
        const auto [ok, text] = hooks.switchRgbServer(message.wParam == 1);
        return Answer(ok ? kAnswerOk : kAnswerError, text);
    }
    default:
        return std::nullopt;
    }
}

} // namespace app
