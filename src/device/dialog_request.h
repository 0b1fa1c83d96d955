#pragma once

#include "core/pixel_rect.h"

namespace device {

// The dialogs and windows the program opens on request of a page, a menu or the main window. Each window
// registers its opener with the main window's dialog host under its kind.
enum class DialogKind
{
    AssignmentMenu,
    KeyDialog,
    // The program path or text of a launch or type-text key; the request's value is the menu item's ItemDialog.
    KeyText,
    MacroManager,
    ProfileManager,
    LightSyncEditor,
    UpdateWindow,
};

// What a dialog is opened on. Fields a kind does not use keep their defaults.
struct DialogRequest
{
    DialogKind kind = DialogKind::KeyDialog;
    // The model the dialog works on (index in the model table), -1 for the current one.
    int model = -1;
    int profile = -1;
    int key = -1;
    // A kind's own choice (a menu item, a mode).
    int value = 0;
    // Where the request came from, in screen coordinates (a popup opens beside it); empty for none.
    core::PixelRect anchor;

    static DialogRequest For(DialogKind kind, int model)
    {
        DialogRequest request;
        request.kind = kind;
        request.model = model;
        return request;
    }
};

// The result of a request no window is registered for.
inline constexpr int kDialogNotOpened = -1;

} // namespace device
