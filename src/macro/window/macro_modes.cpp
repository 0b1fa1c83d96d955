/*
 * Registers page factories on the setup form so that the macro manager and macro selection modes
 * each build their own page, bound to the form that asks for it.
 */
#include "macro/window/macro_modes.h"

#include "macro/window/macro_manager_page.h"
#include "macro/window/macro_select_page.h"

namespace macro {

void AddMacroModes(TFormSetup& form)
{
    form.SetPageFactory(SetupMode::MacroManager,
                        [](TFormSetup& owner) { return std::make_unique<MacroManagerPage>(owner); });
    form.SetPageFactory(SetupMode::MacroSelect,
                        [](TFormSetup& owner) { return std::make_unique<MacroSelectPage>(owner); });
}

} // namespace macro
