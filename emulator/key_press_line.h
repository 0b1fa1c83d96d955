#pragma once

#include "emulator/software_keyboard.h"

#include <memory>
#include <span>
#include <string_view>

namespace emulator {

// A key press asked of the software keyboards in one line of text, "<model> <key>": the model by its short
// name ("Q2") and the key by its element name ("KEY_F1"). A line in any other form, or naming a model that is
// not among the keyboards, is ignored with a log line. False when no key was reported.
bool PressKeyOfLine(std::string_view line, std::span<const std::shared_ptr<SoftwareKeyboard>> keyboards);

} // namespace emulator
