#pragma once

#include "macro/window/form_setup.h"

namespace macro {

// Plugs the macro manager (mode 3) and the macro selection dialog (mode 4) into the key dialogs' window.
void AddMacroModes(TFormSetup& form);

} // namespace macro
