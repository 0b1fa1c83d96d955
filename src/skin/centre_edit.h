#pragma once

#include <QLineEdit>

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

} // namespace skin
