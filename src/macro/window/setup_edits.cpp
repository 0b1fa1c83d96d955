/*
 * Helpers for digit-only number edits: NumberEdit builds the edit, and BoundNumberEdit clamps its
 * text through BoundedNumber after each user edit.
 */
#include "macro/window/setup_edits.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace macro {

int BoundedNumber(const QString& text, int minimum, int maximum)
{
    bool ok = false;
    // Parsing as long long lets a value beyond int, such as 99999999999 with maximum 500, clamp to
    // 500.
    const long long value = text.trimmed().toLongLong(&ok);
    if (!ok || value < minimum) {
        return minimum;
    }
    return value > maximum ? maximum : static_cast<int>(value);
}

QLineEdit* NumberEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    edit->setContextMenuPolicy(Qt::PreventContextMenu);
    edit->setStyleSheet(kSetupEditLook);
    return edit;
}

void BoundNumberEdit(QLineEdit& edit, int minimum, int maximum)
{
    QObject::connect(&edit, &QLineEdit::textEdited, &edit, [&edit, minimum, maximum](const QString& text) {
        // setText does not emit textEdited, so this correction does not re-enter the handler; an
        // emptied edit becomes the minimum.
        edit.setText(QString::number(BoundedNumber(text, minimum, maximum)));
    });
}

} // namespace macro
