#pragma once

#include <QLineEdit>
#include <QString>

#include <optional>

namespace skin {

// A single-line edit whose text is centred; windows place it over skin elements for number and text entry.
class TCenterEdit : public QLineEdit
{
public:
    explicit TCenterEdit(QWidget* parent = nullptr);
};

// The same for Unicode text; Qt's edit is Unicode already, so it differs only in name.
class TTntCenterEdit : public TCenterEdit
{
public:
    using TCenterEdit::TCenterEdit;
};

// The clamp of a colour edit: text that is not a number or is negative becomes "0", 256 or more "255";
// none when the text may stay.
std::optional<QString> ClampColourText(const QString& text);

} // namespace skin
