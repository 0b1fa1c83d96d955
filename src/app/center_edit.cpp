#include "app/center_edit.h"

#include <QTimer>

namespace app {

TCenterEdit::TCenterEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
}

void TCenterEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The base class selects everything on a tab focus; the cursor goes to the end instead.
    if (hasSelectedText()) {
        deselect();
        setCursorPosition(static_cast<int>(text().size()));
    }
}

} // namespace app
