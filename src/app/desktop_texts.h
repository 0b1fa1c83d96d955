#pragma once

#include "core/language.h"

#include <string>

namespace app {

// Texts of the program's life on a Linux desktop that the language tables have no row for, in each
// language the program carries.
enum class DesktopText
{
    NoKeyboard,            // the tray's hint and its disabled "Config" item with no keyboard attached
    KeyboardNotAccessible, // a keyboard is plugged in but its device node may not be opened
    KeyboardAccessFix,     // what the user does about it, short enough for the message box's second line
    EditDropped,           // a dialog was confirmed after its keyboard had gone: nothing was written
    DamagedFileKept,       // a damaged settings file was moved aside (its new name follows) and defaults replace it
    NoKeyboardAdvice,      // what the user can do without a keyboard, the message box's second line
    RgbServer,             // the tray's check item of the lighting server for other programs
};

std::string DesktopTextIn(DesktopText text, core::LanguageId language);

} // namespace app
