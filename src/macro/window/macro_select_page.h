#pragma once

#include "macro/macro_editor.h"
#include "macro/window/form_setup.h"

namespace macro {

// The macro selection dialog (mode 4): one macro of the library and how it plays. An empty library leaves
// nothing to choose: the dialog does not open.
class MacroSelectPage : public SetupPage
{
public:
    explicit MacroSelectPage(TFormSetup& form);

    bool Open() override;
    void Click(skin::TSkinButton& element) override;
    bool Confirm() override;
    void Close() override {}

    MacroEditor& Editor() { return editor_; }
    void SelectMacro(int index);

private:
    void ShowPlayback();

    TFormSetup& form_;
    MacroEditor editor_;
};

} // namespace macro
