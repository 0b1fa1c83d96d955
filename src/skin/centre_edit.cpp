#include "skin/centre_edit.h"

namespace skin {

TCenterEdit::TCenterEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
}

} // namespace skin
