#pragma once

#include "device/profile_exchange.h"
#include "dialogs/edit_form.h"

#include <QRect>

#include <filesystem>
#include <functional>
#include <optional>

class QLineEdit;

namespace dialogs {

// The profile manager: the five profiles of the current model with their names and the programs linked to
// them, import and export of a profile file, and the profile that becomes active. It edits a copy of the
// main window's exchange block; "Ok" hands the copy back.
class ProfileManager final : public TFormEdit
{
public:
    // What the dialog has the main window do.
    struct Actions
    {
        // "Profile Apply": the block becomes the main window's and is applied.
        std::function<void(const device::ProfileExchange& block)> apply;
        // "Import" into a profile: the main window's block reloaded afterwards and applied with the dialog's
        // selection, none when nothing was imported.
        std::function<std::optional<device::ProfileExchange>(int profile, const device::ProfileExchange& block)>
            importProfile;
        std::function<void(int profile)> exportProfile;
        // The program file chosen in a file dialog that starts at the given path; none when cancelled.
        std::function<std::optional<std::filesystem::path>(const std::filesystem::path& current)> chooseProgram;
    };

    ProfileManager(EditServices services, Actions actions, QWidget* parent = nullptr);

    // Runs the dialog over the middle of area: kResultOk when confirmed (block then holds the dialog's copy),
    // else kResultCancel, also when the skin cannot be loaded.
    int Execute(device::ProfileExchange& block, const QRect& area);

    // While open.
    const device::ProfileExchange& Copy() const { return copy_; }
    QLineEdit& NameEdit() const { return *nameEdit_; }
    QLineEdit& PathEdit() const { return *pathEdit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnElement(skin::TSkinButton& element);
    void ShowProfiles();
    void Select(int profile);
    void StoreName();
    void StorePath();
    void ChooseProgram();
    void Import();

    Actions actions_;
    device::ProfileExchange copy_;
    QLineEdit* nameEdit_;
    QLineEdit* pathEdit_;
};

} // namespace dialogs
