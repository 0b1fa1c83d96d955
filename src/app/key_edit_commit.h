#pragma once

#include "device/key_assignment.h"

#include <functional>

namespace app {

class TForm1;

// Where a key dialog's result goes: a model of the table and one of its profiles, by index.
struct KeyEditTarget
{
    int model = -1;
    int profile = -1;
};

// Writes into the key areas it is given; true when something changed.
using KeyEdit = std::function<bool(device::KeyAssignmentAreas& areas)>;

// Writes a confirmed dialog's result into its profile. The dialog ran an event loop of its own, in which the
// keyboard may have gone or come again and its profiles been reloaded: the profile is looked up afresh once the
// keyboard has no operation under way. When the keyboard is gone the edit is dropped and the user is told.
void CommitKeyEdit(TForm1& window, KeyEditTarget target, KeyEdit edit);

} // namespace app
