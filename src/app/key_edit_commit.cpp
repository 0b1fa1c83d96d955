/*
 * Defers a key edit until the keyboard's sequencer is idle, then applies it to a freshly looked-up
 * profile and refreshes the pages.
 */
#include "app/key_edit_commit.h"

#include "app/main_window.h"
#include "device/model/keyboard_model.h"

#include <utility>

namespace app {

void CommitKeyEdit(TForm1& window, KeyEditTarget target, KeyEdit edit)
{
    device::TClassDevice* model = window.Models().At(target.model);
    if (model == nullptr) {
        return;
    }
    // The window is captured by reference, the target and edit by value; the keyboard is looked up
    // again by index because the one found above may be gone by then.
    model->Sequencer().WhenIdle([&window, target, edit = std::move(edit)] {
        auto* keyboard = dynamic_cast<device::TKeyboardModel*>(window.Models().At(target.model));
        if (keyboard == nullptr || !keyboard->IsReady(true)) {
            window.TellEditDropped();
            return;
        }
        device::KeyAssignmentAreas areas = keyboard->Profiles().AssignmentAreas(target.profile);
        if (areas.IsValid() && edit(areas)) {
            // Pages are redrawn only when the edit reported a change.
            keyboard->RefreshPages(-1);
        }
    });
}

} // namespace app
