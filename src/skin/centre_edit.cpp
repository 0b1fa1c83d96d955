#include "skin/centre_edit.h"

namespace skin {

TCenterEdit::TCenterEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
    // The skinned windows offer no edit menu of the toolkit's own.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

std::optional<QString> ClampColourText(const QString& text)
{
    bool number = false;
    const long long value = text.toLongLong(&number);
    if (!number || value < 0) {
        return text == "0" ? std::nullopt : std::optional<QString>("0");
    }
    if (value >= 256) {
        return QString("255");
    }
    return std::nullopt;
}

} // namespace skin
