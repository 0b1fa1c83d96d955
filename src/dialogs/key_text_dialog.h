#pragma once

#include "dialogs/edit_form.h"

#include <QRect>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace dialogs {

// The dialog in which the user enters the program a key launches (with a file dialog to choose it) or the
// text a key types.
class KeyTextDialog final : public TFormEdit
{
public:
    enum class Kind
    {
        LaunchProgram,
        SendString,
    };
    // The program file chosen in a file dialog that starts at the given path; none when cancelled.
    using ChooseProgram = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& current)>;

    KeyTextDialog(EditServices services, ChooseProgram chooseProgram, QWidget* parent = nullptr);

    // Runs the dialog over the middle of area, titled with the menu item's caption and showing the key's
    // current text: kResultOk when confirmed (text then holds what the edit holds), else kResultCancel, also
    // when the skin cannot be loaded.
    int Execute(Kind kind, const std::string& title, std::string& text, const QRect& area);

    // While open.
    QLineEdit& TextEdit() const { return *edit_; }

private:
    void OnElement(skin::TSkinButton& element);

    ChooseProgram chooseProgram_;
    QLineEdit* edit_;
};

} // namespace dialogs
