/*
 * Helpers shared by the dialog tests: where the generated skins are, edit services that give
 * English texts from the built-in table and lay a control over a skin button's text area, a way to
 * run steps once a modal dialog's loop has started, and a helper that sets an edit's text and then
 * sends it a key.
 */
#pragma once

#include "tests/app/test_application.h"

#include "core/language.h"
#include "dialogs/edit_form.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <gtest/gtest.h>

namespace dialogtest {

inline std::filesystem::path SkinsFolder()
{
    return std::filesystem::path(FW_BINARY_DIR) / "skins";
}

// English texts and controls laid straight over their elements.
inline dialogs::EditServices Services(std::filesystem::path skins = SkinsFolder())
{
    dialogs::EditServices services;
    services.skinsFolder = std::move(skins);
    services.text = [](int row) { return core::BuiltInTable(core::LanguageId::English)->Row(row); };
    // The trailing bool is ignored; false tells the caller no button had that name, so nothing was
    // placed.
    services.placeOverElement = [](skin::TSkin& skin, std::string_view name, QWidget& control, bool) {
        const skin::TSkinButton* element = skin.FindButton(name);
        if (element == nullptr) {
            return false;
        }
        const skin::Rect& area = element->TextArea();
        control.setGeometry(area.left, area.top, area.Width(), area.Height());
        control.show();
        return true;
    };
    return services;
}

// Runs steps inside a modal dialog once it shows; the steps must close it.
template <typename Dialog> void WhenShown(Dialog& dialog, const std::function<void(Dialog&)>& steps)
{
    // A zero-delay shot fires only once the event loop runs, that is inside Execute; steps is
    // captured by value, and if it never closes the dialog Execute does not return.
    QTimer::singleShot(0, &dialog, [&dialog, steps] { steps(dialog); });
}

inline void Type(QLineEdit& edit, const QString& text, Qt::Key key)
{
    // The text is set before the key is sent, so whatever handles the key, such as Enter, already
    // sees it.
    edit.setText(text);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &press);
}

} // namespace dialogtest
