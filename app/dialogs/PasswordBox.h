// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

namespace krv {

// A one-line box that shows "*" for every character typed, whatever the platform's own mask
// character is, and never shows the last character typed.
QLineEdit* MakePasswordBox(QWidget* parent);

}  // namespace krv
