#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace macro {

// How the key dialogs' edits look over the dark skins.
inline constexpr const char* kSetupEditLook = "QLineEdit { background: rgb(30,30,30); color: white; border: none; }";

// A number edit's text kept within its bounds: not a number or below the minimum gives the minimum.
int BoundedNumber(const QString& text, int minimum, int maximum);

// A centred edit that takes digits only, without context menu.
QLineEdit* NumberEdit(QWidget* parent);
// Keeps a number edit within its bounds on every change the user makes, correcting its text.
void BoundNumberEdit(QLineEdit& edit, int minimum, int maximum);

} // namespace macro
