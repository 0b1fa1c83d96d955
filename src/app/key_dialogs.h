#pragma once

#include "device/assign_menu.h"
#include "macro/window/form_setup.h"

#include <memory>

namespace app {

class TForm1;

// The key dialogs' window as the main window opens it: one TFormSetup with the program's services, its
// macro modes plugged in, opened through the dialog host (kind KeyDialog, the mode as the request's value)
// on a key of a model's current profile. The dialog edits a copy of the key's record; a confirmed one goes back
// into that key of that profile, looked up afresh after the dialog.
class KeyDialogs
{
public:
    explicit KeyDialogs(TForm1& window);
    ~KeyDialogs();
    KeyDialogs(const KeyDialogs&) = delete;
    KeyDialogs& operator=(const KeyDialogs&) = delete;

    // The dialog of an assignment-menu item for a key index; TFormSetup's result, or
    // device::kDialogNotOpened when the item has no dialog here or the key does not exist.
    int Open(int modelIndex, int keyIndex, device::ItemDialog dialog);
    macro::TFormSetup& Form() { return *form_; }

private:
    TForm1& window_;
    std::unique_ptr<macro::TFormSetup> form_;
};

} // namespace app
