// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/AsciiTableDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/SettingTextEditing.h"
#include "app/dialogs/DialogFit.h"
#include "notation/FieldEditing.h"

namespace krv {
namespace {

struct AsciiCode {
  const char* caption;
  // The letters of the button's picture: the character's name as control pictures write it.
  const char* picture;
};

// The captions keep their established wording, "0x06 ack" without brackets included.
constexpr std::array<AsciiCode, AsciiTableDialog::kCodeCount> kCodes = {{
    {"0x00 (nul)", "NUL"}, {"0x01 (soh)", "SOH"}, {"0x02 (stx)", "STX"}, {"0x03 (etx)", "ETX"},
    {"0x04 (eot)", "EOT"}, {"0x05 (enq)", "ENQ"}, {"0x06 ack", "ACK"},   {"0x07 (bel)", "BEL"},
    {"0x08 (bs)", "BS"},   {"0x09 (tab)", "HT"},  {"0x0A (lf)", "LF"},   {"0x0B (vt)", "VT"},
    {"0x0C (np)", "FF"},   {"0x0D (cr)", "CR"},   {"0x0E (so)", "SO"},   {"0x0F (si)", "SI"},
    {"0x10 (dle)", "DLE"}, {"0x11 (dc1)", "DC1"}, {"0x12 (dc2)", "DC2"}, {"0x13 (dc3)", "DC3"},
    {"0x14 (dc4)", "DC4"}, {"0x15 (nak)", "NAK"}, {"0x16 (syn)", "SYN"}, {"0x17 (etb)", "ETB"},
    {"0x18 (can)", "CAN"}, {"0x19 (em)", "EM"},   {"0x1A (eof)", "SUB"}, {"0x1B (esc)", "ESC"},
    {"0x1C (fs)", "FS"},   {"0x1D (gs)", "GS"},   {"0x1E (rs)", "RS"},   {"0x1F (us)", "US"},
}};

constexpr int kColumns = 8;
constexpr int kPictureSize = 28;

// A code button no wider than its picture and caption need: the style's smallest width for a
// text button would keep eight of them in a row wider than a small or highly scaled screen.
class CodeButton : public QPushButton {
 public:
  CodeButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}
  QSize sizeHint() const override {
    QSize hint = QPushButton::sizeHint();
    constexpr int kPadding = 16;
    const int needed = fontMetrics().horizontalAdvance(text()) + iconSize().width() + kPadding;
    hint.setWidth(std::min(hint.width(), needed));
    return hint;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

// A key cap with the character's name running down its diagonal, the way control pictures are
// drawn; made here rather than taken from a font, which few systems have with these glyphs.
QIcon CodePicture(const char* letters, const QPalette& palette, qreal pixelRatio) {
  QPixmap pixmap(QSize(kPictureSize, kPictureSize) * pixelRatio);
  pixmap.setDevicePixelRatio(pixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette.color(QPalette::Mid), 1));
  painter.setBrush(palette.color(QPalette::Base));
  painter.drawRoundedRect(QRectF(0.5, 0.5, kPictureSize - 1, kPictureSize - 1), 4, 4);

  const QString name = QString::fromLatin1(letters);
  QFont font = painter.font();
  // Three letters share the diagonal with less room each.
  font.setPixelSize(name.size() > 2 ? 9 : 11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(palette.color(QPalette::Text));
  constexpr qreal kMargin = 3.0;
  constexpr qreal kCell = 8.0;
  const qreal run = kPictureSize - 2 * kMargin - kCell;
  const qreal step = name.size() > 1 ? run / static_cast<qreal>(name.size() - 1) : 0.0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const qreal offset = kMargin + static_cast<qreal>(i) * step;
    painter.drawText(QRectF(offset, offset, kCell, kCell), Qt::AlignCenter, name.at(i));
  }
  return QIcon(pixmap);
}

}  // namespace

AsciiTableDialog::AsciiTableDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmASCIITable"));
  setWindowTitle(QStringLiteral("ASCII Table"));
  // A fixed single border: a title and a close box, nothing to minimise, maximise or resize.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  BuildControls();
  FitDialog(*this);
  Load();
}

void AsciiTableDialog::BuildControls() {
  auto* codes = new QGridLayout;
  codes->setSpacing(4);
  for (int index = 0; index < kCodeCount; ++index) {
    auto* button = new CodeButton(QString::fromLatin1(kCodes[index].caption), this);
    button->setObjectName(QStringLiteral("cmdASCIICode(%1)").arg(index));
    button->setIcon(CodePicture(kCodes[index].picture, palette(), devicePixelRatioF()));
    button->setIconSize(QSize(kPictureSize, kPictureSize));
    codes->addWidget(button, index / kColumns, index % kColumns);
    connect(button, &QPushButton::clicked, this, [this, index] { CodeButtonClicked(index); });
  }

  messageBox_ = new QPlainTextEdit(this);
  messageBox_->setObjectName(QStringLiteral("txtMessage"));
  messageBox_->setAccessibleName(QStringLiteral("Text to insert"));
  messageBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  messageBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  messageBox_->setTabChangesFocus(true);
  messageBox_->setFixedHeight(messageBox_->fontMetrics().lineSpacing() * 3 +
                              2 * messageBox_->frameWidth() + 8);
  LimitFieldLength(*messageBox_);
  AttachLineBreakNotation(*messageBox_);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("Command1"));
  // Without a default of its own the dialog would make the first token button its default.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &AsciiTableDialog::OkClicked);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Command2"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* answers = new QVBoxLayout;
  answers->addWidget(ok);
  answers->addWidget(cancel);
  answers->addStretch();
  auto* message = new QHBoxLayout;
  message->addWidget(messageBox_, 1);
  message->addLayout(answers);

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(codes);
  layout->addSpacing(6);
  layout->addLayout(message);
  messageBox_->setFocus();
}

void AsciiTableDialog::Load() {
  accepted_ = false;
}

void AsciiTableDialog::SetStartText(const QString& text) {
  SetFieldText(*messageBox_, text);
}

void AsciiTableDialog::CodeButtonClicked(int index) {
  InsertFieldToken(*messageBox_, HexToken(index));
  messageBox_->setFocus();
}

void AsciiTableDialog::OkClicked() {
  message_ = FieldText(*messageBox_);
  accepted_ = true;
  accept();
}

void ShowAsciiTableModally(AsciiTableDialog& dialog) {
  dialog.exec();
}

void RunAsciiTable(QPlainTextEdit& field, QWidget* parent, const ShowAsciiTable& show) {
  AsciiTableDialog dialog(parent);
  dialog.SetStartText(FieldText(field));
  show(dialog);
  if (dialog.IsOK()) {
    SetFieldText(field, dialog.Message());
  }
}

}  // namespace krv
