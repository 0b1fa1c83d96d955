/*
 * Runs one modal text entry per call. The skin for the kind is loaded, its captions and hint are
 * filled, and the single edit is laid over its place with focus. On Ok, the edit's text is written
 * back to the caller. Clicks close the dialog or, on the browse element, ask the host for a
 * program file.
 */
#include "dialogs/key_text_dialog.h"

#include "dialogs/key_text_elements.h"

#include <QLineEdit>

namespace dialogs {

// The edit is created once, with a limit of 32767 characters, and reused by every opening.
KeyTextDialog::KeyTextDialog(EditServices services, ChooseProgram chooseProgram, QWidget* parent)
    : TFormEdit(std::move(services), parent), chooseProgram_(std::move(chooseProgram)), edit_(MakeEdit(32767))
{}

int KeyTextDialog::Execute(Kind kind, const std::string& title, std::string& text, const QRect& area)
{
    const bool launch = kind == Kind::LaunchProgram;
    if (!LoadSkin(launch ? kLaunchProgramSkin : kSendStringSkin, area,
                  [this](skin::TSkinButton& element) { OnElement(element); })) {
        return kResultCancel;
    }
    SetCaptions(kKeyTextCaptions);
    Skin()->SetCaption(kKeyTextTitle, title);
    Skin()->SetCaption(kKeyTextHint, Text(launch ? kRowEnterProgram : kRowEnterString));
    setWindowTitle(QString::fromStdString(title));
    edit_->setText(QString::fromStdString(text));
    if (Services().placeOverElement) {
        Services().placeOverElement(*Skin(), kKeyTextEditPlace, *edit_, true);
    }
    // Any exec result other than Ok, such as closing the window, counts as cancel.
    const int result = exec() == kResultOk ? kResultOk : kResultCancel;
    if (result == kResultOk) {
        text = edit_->text().toStdString();
    }
    // On both results the edit is hidden and the skin freed, so the next opening loads its skin
    // afresh.
    edit_->hide();
    FreeSkin();
    return result;
}

void KeyTextDialog::OnElement(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    if (name == "Ok") {
        done(kResultOk);
    } else if (name == "Cancel" || name == "Exit") {
        done(kResultCancel);
    } else if (name == kKeyTextBrowse && chooseProgram_) {
        const std::filesystem::path current(edit_->text().toStdString());
        // The chooser starts from whatever the edit holds now; a cancelled choice leaves the edit
        // as it is.
        if (const std::optional<std::filesystem::path> chosen = chooseProgram_(current)) {
            edit_->setText(QString::fromStdString(chosen->string()));
        }
    }
}

} // namespace dialogs
