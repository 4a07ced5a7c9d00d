// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/DialogFit.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

namespace krv {
namespace {

// The title bar's icon, close box and margins beside the title text.
constexpr int kTitleBarExtra = 120;
// Below this, in points on the screen's own pixels, a font is no longer worth reading; the
// dialog then stays as large as that.
constexpr double kSmallestPointSize = 6.0;

}  // namespace

namespace {

// The screen's free area less the window system's frame.
QSize Room() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return screen->availableGeometry().size() - QSize(kFrameAllowanceWidth, kFrameAllowanceHeight);
}

}  // namespace

void FitSizedDialog(QDialog& dialog) {
  FitDialog(dialog);
  dialog.resize(dialog.size().boundedTo(Room()).expandedTo(dialog.minimumSizeHint()));
}

void FitDialog(QDialog& dialog) {
  QLayout* layout = dialog.layout();
  if (!layout)
    return;
  const int titleWidth = QFontMetrics(dialog.font()).horizontalAdvance(dialog.windowTitle());
  layout->addItem(
      new QSpacerItem(titleWidth + kTitleBarExtra, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));

  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QSize room = Room();
  // A scaled screen draws each point with more pixels, so a smaller size stays readable there.
  const double smallest = kSmallestPointSize / std::max(1.0, screen->devicePixelRatio());
  for (int attempt = 0; attempt < 10; ++attempt) {
    layout->invalidate();
    layout->activate();
    const QSize wanted = layout->totalSizeHint();
    if (wanted.width() <= room.width() && wanted.height() <= room.height())
      return;
    const double scale = std::clamp(std::min(static_cast<double>(room.width()) / wanted.width(),
                                             static_cast<double>(room.height()) / wanted.height()),
                                    0.5, 0.95);
    QFont font = dialog.font();
    const double size = QFontInfo(dialog.font()).pointSizeF();
    if (size <= smallest)
      return;
    font.setPointSizeF(std::max(smallest, size * scale));
    dialog.setFont(font);
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
      if (!button->icon().isNull())
        button->setIconSize(button->iconSize() * scale);
    }
  }
}

}  // namespace krv
