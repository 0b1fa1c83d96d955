#pragma once

#include "dialogs/light_sync_editor.h"
#include "dialogs/profile_manager.h"

#include <memory>

namespace app {

class TForm1;

// The main window's edit dialogs, made once and opened through its dialog host: the profile manager on the
// window's exchange block, the light-sync editor on its working light-sync setting. While one is open the
// program-based profile switching rests.
class EditDialogs
{
public:
    explicit EditDialogs(TForm1& window);
    ~EditDialogs();
    EditDialogs(const EditDialogs&) = delete;
    EditDialogs& operator=(const EditDialogs&) = delete;

    dialogs::ProfileManager& ProfileManager() { return *profileManager_; }
    dialogs::LightSyncEditor& LightSyncEditor() { return *lightSyncEditor_; }

private:
    dialogs::EditServices Services() const;
    // Runs a dialog with the switching suspended.
    int Suspended(const std::function<int()>& run);

    TForm1& window_;
    std::unique_ptr<dialogs::ProfileManager> profileManager_;
    std::unique_ptr<dialogs::LightSyncEditor> lightSyncEditor_;
};

} // namespace app
