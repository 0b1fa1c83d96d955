/*
 * Splits one "<model> <key>" line and hands the key to the first keyboard whose model name matches
 * exactly. A malformed line or an unknown model is logged and gives false.
 */
#include "emulator/key_press_line.h"

#include "core/log.h"

#include <string>

namespace emulator {

bool PressKeyOfLine(std::string_view line, std::span<const std::shared_ptr<SoftwareKeyboard>> keyboards)
{
    const std::size_t space = line.find(' ');
    const std::string_view model = line.substr(0, space);
    // A line without a space leaves key empty. A leading space leaves model empty. A second space,
    // as in "Q2 KEY_F1 x", leaves a space in key. Each of these is refused.
    const std::string_view key = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (model.empty() || key.empty() || key.find(' ') != std::string_view::npos) {
        core::Log(core::LogCategory::User, "A key press is \"<model> <key>\"; ignored: " + std::string(line));
        return false;
    }
    for (const std::shared_ptr<SoftwareKeyboard>& keyboard : keyboards) {
        if (keyboard && keyboard->Model().name == model) {
            return keyboard->PressKey(key);
        }
    }
    core::Log(core::LogCategory::User,
              "No software keyboard is a " + std::string(model) + "; ignored: " + std::string(line));
    return false;
}

} // namespace emulator
