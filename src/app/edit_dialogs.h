#pragma once

#include "dialogs/key_text_dialog.h"
#include "dialogs/light_sync_editor.h"
#include "dialogs/profile_manager.h"

#include <memory>

namespace app {

class TForm1;

// The main window's edit dialogs, made once and opened through its dialog host: the profile manager on the
// window's exchange block, the light-sync editor on its working light-sync setting, the program path or text
// of a key. While one is open the program-based profile switching rests.
class EditDialogs
{
public:
    explicit EditDialogs(TForm1& window);
    ~EditDialogs();
    EditDialogs(const EditDialogs&) = delete;
    EditDialogs& operator=(const EditDialogs&) = delete;

    dialogs::ProfileManager& ProfileManager() { return *profileManager_; }
    dialogs::LightSyncEditor& LightSyncEditor() { return *lightSyncEditor_; }
    dialogs::KeyTextDialog& KeyText() { return *keyText_; }

private:
    dialogs::EditServices Services() const;
    // The launch or text dialog of a key of a model's current profile; a confirmed text that is not empty
    // becomes the key's (at most 520 characters) with the item's action.
    int OpenKeyText(const device::DialogRequest& request);
    std::optional<std::filesystem::path> ChooseProgram(const std::filesystem::path& current);

    TForm1& window_;
    std::unique_ptr<dialogs::ProfileManager> profileManager_;
    std::unique_ptr<dialogs::LightSyncEditor> lightSyncEditor_;
    std::unique_ptr<dialogs::KeyTextDialog> keyText_;
};

} // namespace app
