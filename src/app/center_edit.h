#pragma once

#include <QLineEdit>

namespace app {

// A borderless edit that centres its text and, unlike a plain edit, does not select its text when it
// takes the focus.
class TCenterEdit : public QLineEdit
{
public:
    explicit TCenterEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace app
