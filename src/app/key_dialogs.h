#pragma once

#include "device/assign_menu.h"
#include "macro/window/form_setup.h"

#include <memory>

namespace device {
class TKeyboardModel;
} // namespace device

namespace app {

class TForm1;

// The key dialogs' window as the main window opens it: one TFormSetup with the program's services, its
// macro modes plugged in, opened through the dialog host (kind KeyDialog, the mode as the request's value)
// on a key of a model's current profile. A confirmed dialog's record goes back into the key.
class KeyDialogs
{
public:
    explicit KeyDialogs(TForm1& window);
    ~KeyDialogs();
    KeyDialogs(const KeyDialogs&) = delete;
    KeyDialogs& operator=(const KeyDialogs&) = delete;

    // The dialog of an assignment-menu item for a key index; TFormSetup's result, or
    // device::kDialogNotOpened when the item has no dialog here or the key does not exist.
    int Open(device::TKeyboardModel& model, int keyIndex, device::ItemDialog dialog);
    macro::TFormSetup& Form() { return *form_; }

private:
    TForm1& window_;
    std::unique_ptr<macro::TFormSetup> form_;
};

} // namespace app
