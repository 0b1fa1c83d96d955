#pragma once

// The keys every skinned dialog and message box answers: Enter presses its "Ok" and Escape its "Cancel" ("Exit"
// where it has no "Cancel"), exactly as a click on the button does. A focused control that takes those keys itself
// (an edit that stores on Enter, a key-capture edit) gets them first.

class QKeyEvent;

namespace skin {

class TSkin;

enum class DialogKeyOutcome
{
    Pressed,  // the button's click was handed to the dialog
    Disabled, // the dialog has the button, but it does not act now: the key does nothing
    NotOurs,  // not Enter or Escape, or no such button: the dialog's own handling goes on
};

// qtKey: a Qt::Key value.
DialogKeyOutcome PressDialogButtonForKey(TSkin& skin, int qtKey);

// A dialog's key press event: true, the event accepted, when Enter or Escape was the dialog's (pressed or
// disabled); false for the dialog's own handling. Without a skin nothing is taken.
bool TakeDialogKey(TSkin* skin, QKeyEvent& event);

} // namespace skin
