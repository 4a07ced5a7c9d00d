// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/PasswordBox.h"

#include <QProxyStyle>

namespace krv {
namespace {

// Makes masked input look alike on every platform: a proxy style answers the hints for mask
// character and reveal delay itself and leaves the others to the base style.
class AsteriskMaskStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter)
      return '*';
    if (hint == SH_LineEdit_PasswordMaskDelay)
      return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

QLineEdit* MakePasswordBox(QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setEchoMode(QLineEdit::Password);
  auto* style = new AsteriskMaskStyle;
  // setStyle() does not take ownership, so the box is made the parent that deletes the style.
  style->setParent(box);
  box->setStyle(style);
  return box;
}

}  // namespace krv
