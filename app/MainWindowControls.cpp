// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls as designed: each tab laid out from the settings fields' table, the
// names a screen reader gives the controls, and the order Tab takes through them.
#include "app/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/SettingTextEditing.h"

namespace krv {
namespace {

// Designed sizes, in twips.
constexpr int kSettingTextWidth = 2535;
constexpr int kSettingTextHeight = 615;
constexpr int kSmallBoxWidth = 735;
constexpr int kSmallBoxHeight = 375;
constexpr int kCommandWidth = 1335;
constexpr int kCommandHeight = 495;
constexpr int kLabelHeight = 285;
constexpr int kListHeight = 375;

// Columns shared by the grids of the three tabs.
constexpr int kRowLabelLeft = 120;
constexpr int kRowLabelWidth = 1140;
constexpr int kPrefixLeft = 1320;
constexpr int kSuffixLeft = 3975;
constexpr int kErrorMessageLeft = 6630;
constexpr int kSentinelColumnLeft[] = {1320, 2175, 3030, 3885};

const QColor kPaneGrey(0xE0, 0xE0, 0xE0);

// The operator's words for a field or a list as a caption; a label in front of its control ends
// in a colon.
QString Words(std::string_view words) {
  return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}
QString LabelText(std::string_view words) {
  return Words(words) + QLatin1Char(':');
}

// Only the ISO tracks' number boxes were designed with tips.
const std::pair<SettingField, const char*> kToolTips[] = {
    {SettingField::Track1StartCharacter, "Track1 start char"},
    {SettingField::Track1Length, "Track1 length"},
    {SettingField::Track2StartCharacter, "Track2 start char"},
    {SettingField::Track2Length, "Track2 length"}};

// A tab's fields of the given kinds, row by row as the table lists them: a row ends where the
// operator's row words change.
using FieldRow = std::vector<const SettingFieldInfo*>;
std::vector<FieldRow> FieldRows(SettingTab tab, std::initializer_list<FieldKind> kinds) {
  std::vector<FieldRow> rows;
  for (const SettingFieldInfo& info : kSettingFieldTable) {
    if (info.tab != tab || std::find(kinds.begin(), kinds.end(), info.kind) == kinds.end())
      continue;
    if (rows.empty() || rows.back().front()->row != info.row)
      rows.emplace_back();
    rows.back().push_back(&info);
  }
  return rows;
}

void SetBase(QWidget* box, const QColor& background) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, background);
  box->setPalette(palette);
}

QPlainTextEdit* MakeMultiLine(QPlainTextEdit* box, Qt::ScrollBarPolicy verticalScrollBar) {
  box->setVerticalScrollBarPolicy(verticalScrollBar);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // As in the rest of the window, Tab moves on to the next control.
  box->setTabChangesFocus(true);
  // On a screen scaled by a fraction the style's one-pixel frame falls between device pixels and
  // the contents paint over three of its sides; a frame two pixels wide stays whole.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen && screen->devicePixelRatio() != std::floor(screen->devicePixelRatio())) {
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(2);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    box->setPalette(palette);
  }
  return box;
}

// The toolkit's own font, marked as set so that it is not replaced by the window's font.
QFont DefaultFont(double scale) {
  QFont font = QApplication::font();
  if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * scale);
  font.setResolveMask(QFont::AllPropertiesResolved);
  return font;
}

// The designed controls inside `page` that the Tab key reaches, in reading order: row by row from
// the top, left to right within a row. Controls whose tops lie within half a line of each other
// form one row.
std::vector<QWidget*> ReadingOrder(QWidget* page, const std::vector<QObject*>& designed) {
  std::vector<QWidget*> controls;
  for (QObject* object : designed) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child && page->isAncestorOf(child) && (child->focusPolicy() & Qt::TabFocus) &&
        !child->isHidden())
      controls.push_back(child);
  }
  const auto top = [page](QWidget* w) { return w->mapTo(page, QPoint(0, 0)); };
  std::stable_sort(controls.begin(), controls.end(),
                   [&](QWidget* a, QWidget* b) { return top(a).y() < top(b).y(); });
  const int rowTolerance = page->fontMetrics().height() / 2;
  for (std::size_t start = 0; start < controls.size();) {
    std::size_t end = start + 1;
    while (end < controls.size() &&
           top(controls[end]).y() - top(controls[start]).y() <= rowTolerance)
      ++end;
    std::stable_sort(controls.begin() + static_cast<std::ptrdiff_t>(start),
                     controls.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](QWidget* a, QWidget* b) { return top(a).x() < top(b).x(); });
    start = end;
  }
  return controls;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Designer helpers

template <class Control>
Control* MainWindow::AddControl(QWidget* parent, std::string_view name, const QString& tag) {
  auto* control = new Control(parent);
  control->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  control->setProperty(kTagProperty, tag);
  controls_[tabBeingBuilt_].push_back(control);
  return control;
}

QPushButton* MainWindow::AddButton(QWidget* parent, const char* name, const QString& caption,
                                   QRect place) {
  auto* button = AddControl<QPushButton>(parent, name);
  button->setText(caption);
  // Enter presses the focused button, as Space does.
  button->setAutoDefault(true);
  button->setGeometry(place);
  return button;
}

QLabel* MainWindow::AddLabel(QWidget* parent, const char* name, const QString& caption, QRect place,
                             Qt::Alignment alignment) {
  auto* label = AddControl<QLabel>(parent, name);
  label->setText(caption);
  label->setAlignment(alignment);
  label->setGeometry(place);
  return label;
}

QPlainTextEdit* MainWindow::AddSettingText(QWidget* parent, std::string_view name, QRect place) {
  auto* box = MakeMultiLine(AddControl<QPlainTextEdit>(parent, name, kSettingFieldTag),
                            Qt::ScrollBarAlwaysOn);
  box->setGeometry(place);
  AttachSettingTextEditing(
      *box, {.mouseReleased = [this](QPlainTextEdit& field) { SetCurrentField(&field); },
             .focused = [this](QPlainTextEdit& field) { SetCurrentField(&field); },
             .doubleClicked = [this](QPlainTextEdit&) { RunCommand([this] { AsciiTable(); }); }});
  return box;
}

QLineEdit* MainWindow::AddSmallBox(QWidget* parent, std::string_view name, QRect place,
                                   std::size_t maxLength, const QString& toolTip) {
  auto* box = AddControl<QLineEdit>(parent, name, kSettingFieldTag);
  if (maxLength != kNoLengthLimit) {
    box->setMaxLength(static_cast<int>(maxLength));
    box->setAlignment(Qt::AlignCenter);
  }
  box->setToolTip(toolTip);
  box->setGeometry(place);
  return box;
}

// The field's text comes from the form the window shows, once the field's tab is built.
QWidget* MainWindow::AddSettingField(QWidget* parent, const SettingFieldInfo& field, QRect place) {
  if (field.kind == FieldKind::Text)
    return AddSettingText(parent, field.name, place);
  const auto* tip =
      std::find_if(std::begin(kToolTips), std::end(kToolTips),
                   [&field](const auto& entry) { return entry.first == field.field; });
  return AddSmallBox(parent, field.name, place, field.maxLength,
                     tip == std::end(kToolTips) ? QString() : QString::fromLatin1(tip->second));
}

QComboBox* MainWindow::AddModeList(QWidget* parent, std::string_view name, bool editable,
                                   QRect place) {
  auto* list = AddControl<QComboBox>(parent, name);
  list->setEditable(editable);
  list->setGeometry(place);
  return list;
}

// A designed line is a one-pixel stroke in one shade; a dark one over a light one looks etched.
QFrame* MainWindow::AddLine(QWidget* parent, const char* name, QRect place,
                            QPalette::ColorRole shade) {
  auto* line = AddControl<QFrame>(parent, name);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  QPalette palette = line->palette();
  palette.setColor(QPalette::WindowText, palette.color(shade));
  line->setPalette(palette);
  line->setGeometry(place.x(), place.y(), place.width(), 1);
  return line;
}

// A lone separator draws both shades itself.
QFrame* MainWindow::AddEtchedLine(QWidget* parent, const char* name, QRect place) {
  auto* line = AddControl<QFrame>(parent, name);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setLineWidth(1);
  line->setGeometry(place.x(), place.y(), place.width(), 2);
  return line;
}

// ---------------------------------------------------------------------------------------------
// The controls

void MainWindow::BuildOutsideTabs() {
  // One row of commands, left to right, spread between the left margin and the pane's right edge.
  const std::pair<const char*, QString> commands[] = {
      {"Command14", QStringLiteral("Connect")},
      {"uxRestoreMsrSettings", QStringLiteral("Restore")},
      {"uxOpenSettingFile", QStringLiteral("Open...")},
      {"uxSaveSettings", QStringLiteral("Save...")},
      {"Command_card", QStringLiteral("Update")},
      {"CmdASCIITable", QStringLiteral("ASCII Table...")},
      {"Command13", QStringLiteral("Exit")}};
  constexpr int kRowStep = 1460;
  std::vector<QPushButton*> row;
  for (const auto& [name, caption] : commands) {
    const int left = 120 + static_cast<int>(row.size()) * kRowStep;
    row.push_back(AddButton(this, name, caption, Twips(left, 6480, kCommandWidth, kCommandHeight)));
  }
  connectButton_ = row.front();
  restoreButton_ = row[1];
  QPushButton* asciiTable = row[5];
  exitButton_ = row.back();
  restoreButton_->setEnabled(false);
  asciiTable->setFont(DefaultFont(gridScale_));

  info_ = MakeMultiLine(AddControl<QPlainTextEdit>(this, "info"), Qt::ScrollBarAsNeeded);
  info_->setGeometry(Twips(1200, 5160, 9015, 735));
  // The program's messages, not a place to type.
  info_->setReadOnly(true);
  SetBase(info_, kPaneGrey);

  // One line high: a scroll bar would not fit beside it.
  firmwareBox_ =
      MakeMultiLine(AddControl<QPlainTextEdit>(this, "txtFirmware"), Qt::ScrollBarAlwaysOff);
  firmwareBox_->setGeometry(Twips(1200, 6000, 7155, 375));
  firmwareBox_->setReadOnly(true);
  SetBase(firmwareBox_, kPaneGrey);

  // Beside the firmware, which is one short line: the row of commands below is full.
  QPushButton* swipeTest = AddButton(this, "cmdSwipeTest", QStringLiteral("Swipe test..."),
                                     Twips(8475, 6000, 1740, 375));
  swipeTest->setAccessibleDescription(QStringLiteral(
      "Shows what a swiped card types on this computer and why a character differs"));

  AddLabel(this, "Label13", QStringLiteral("Message:"), Twips(120, 5160, 1050, kLabelHeight))
      ->setBuddy(info_);
  AddLabel(this, "Label29", QStringLiteral("Firmware:"), Twips(120, 6045, 1050, kLabelHeight))
      ->setBuddy(firmwareBox_);

  startupConnectTimer_ = AddControl<QTimer>(this, "Timer1");
  startupConnectTimer_->setInterval(100);
  startupConnectTimer_->setSingleShot(true);

  tabs_ = AddControl<QTabWidget>(this, "uxTab");
  tabs_->setGeometry(Twips(120, 120, 9975, 4815));
  for (std::size_t tab = 0; tab < kSettingTabCount; ++tab)
    tabs_->addTab(new QWidget, Words(SettingTabTitle(static_cast<SettingTab>(tab))));
}

void MainWindow::BuildGeneralTab(QWidget* page) {
  const SettingFieldInfo& prefix = FieldInfo(SettingField::PackagePrefix);
  const SettingFieldInfo& suffix = FieldInfo(SettingField::PackageSuffix);
  AddLabel(page, "Label7", Words(prefix.column),
           Twips(kPrefixLeft, 120, kSettingTextWidth, kLabelHeight));
  AddLabel(page, "Label8", Words(suffix.column),
           Twips(kSuffixLeft, 120, kSettingTextWidth, kLabelHeight));
  AddLabel(page, "Label10", LabelText(prefix.row),
           Twips(kRowLabelLeft, 360, kRowLabelWidth, kSettingTextHeight));
  packagePrefixBox_ = AddSettingText(
      page, prefix.name, Twips(kPrefixLeft, 360, kSettingTextWidth, kSettingTextHeight));
  AddSettingText(page, suffix.name, Twips(kSuffixLeft, 360, kSettingTextWidth, kSettingTextHeight));
  const SettingFieldInfo& succeed = FieldInfo(SettingField::SucceedDelimiter);
  const SettingFieldInfo& failed = FieldInfo(SettingField::FailedDelimiter);
  AddLabel(page, "Label28", LabelText(succeed.row),
           Twips(kRowLabelLeft, 1320, kRowLabelWidth, kSettingTextHeight));
  AddLabel(page, "Label20", LabelText(succeed.column),
           Twips(kPrefixLeft, 1050, kSettingTextWidth, kLabelHeight));
  AddLabel(page, "Label24", LabelText(failed.column),
           Twips(kSuffixLeft, 1050, kSettingTextWidth, kLabelHeight));
  AddSettingText(page, succeed.name,
                 Twips(kPrefixLeft, 1320, kSettingTextWidth, kSettingTextHeight));
  AddSettingText(page, failed.name,
                 Twips(kSuffixLeft, 1320, kSettingTextWidth, kSettingTextHeight));

  auto* decodeMode = AddControl<QGroupBox>(page, "Frame3");
  decodeMode->setTitle(Words(ListInfo(SettingList::Track1DecodeMode).row));
  decodeMode->setGeometry(Twips(120, 2160, 9660, 1680));
  // Each list behind its label, in two columns of two.
  const auto addList = [&](const char* label, SettingList list, int left, int labelWidth, int top,
                           bool editable) {
    const SettingListInfo& info = ListInfo(list);
    AddLabel(decodeMode, label, LabelText(info.column), Twips(left, top, labelWidth, kListHeight));
    return AddModeList(decodeMode, info.name, editable,
                       Twips(left + labelWidth, top, 2160, kListHeight));
  };
  track1ModeList_ = addList("Label15", SettingList::Track1DecodeMode, 360, 1200, 480, false);
  track2ModeList_ = addList("Label16", SettingList::Track2DecodeMode, 360, 1200, 1080, false);
  outputOrderList_ = addList("out_order", SettingList::OutputOrder, 4920, 1560, 480, false);
  jis2ModeList_ = addList("Label4", SettingList::Jis2DecodeMode, 4920, 1560, 1080, true);
  decodeMode->findChild<QLabel*>(QStringLiteral("Label4"))->setFont(DefaultFont(gridScale_));
  jis2ModeList_->setEditText(QStringLiteral("Combo1"));
  // Typed text is never an entry of its own: the record knows three decode modes, and an entry
  // the operator added would be saved as a fourth that nothing can read back.
  jis2ModeList_->setInsertPolicy(QComboBox::NoInsert);

  auto* language = AddControl<QGroupBox>(page, "Frame1");
  language->setTitle(QStringLiteral("Language"));
  language->setGeometry(Twips(6630, 60, 3150, 2040));
  auto* english = AddControl<QRadioButton>(language, "language(0)");
  english->setText(QStringLiteral("English"));
  english->setGeometry(Twips(240, 300, 1200, 300));
  auto* others = AddControl<QRadioButton>(language, "language(1)");
  others->setText(QStringLiteral("Others"));
  others->setGeometry(Twips(1560, 300, 1200, 300));
  language_[0] = english;
  language_[1] = others;
  layoutFileBox_ =
      MakeMultiLine(AddControl<QPlainTextEdit>(language, "txtKeyFile", kLanguageOptionTag),
                    Qt::ScrollBarAsNeeded);
  layoutFileBox_->setGeometry(Twips(240, 660, 2670, 735));
  layoutFileBox_->setReadOnly(true);
  layoutFileBox_->setEnabled(false);
  layoutFileBox_->setFont(DefaultFont(gridScale_));
  SetBase(layoutFileBox_, layoutFileBox_->palette().color(QPalette::Button));
  QPushButton* select =
      AddButton(language, "Command15", QStringLiteral("Select..."), Twips(1695, 1485, 1215, 435));
  select->setProperty(kTagProperty, kLanguageOptionTag);
  select->setEnabled(false);
  selectLayoutFileButton_ = select;
  // Beside "Select...", in the place of the designed Update, which is never shown: the layout of
  // the keyboard of this computer, made and chosen like any other layout file.
  QPushButton* thisKeyboard = AddButton(
      language, "cmdThisKeyboard", QStringLiteral("This keyboard"), Twips(240, 1485, 1335, 435));
  thisKeyboard->setProperty(kTagProperty, kLanguageOptionTag);
  thisKeyboard->setEnabled(false);
  thisKeyboard->setAccessibleDescription(
      QStringLiteral("Makes the layout file of this computer's keyboard and chooses it"));
  thisKeyboardButton_ = thisKeyboard;
  QPushButton* download =
      AddButton(language, "DownLanguage", QStringLiteral("Update"), Twips(240, 1485, 1215, 435));
  download->setVisible(false);
}

// The ISO and JIS2 tabs are one design: a row of setting texts for each track under their
// headings, a separator, then a row of small boxes for each track under theirs. The fields give
// the rows and the captions; a tab gives the names of its labels and lines and where its boxes
// start.
struct MainWindow::TrackTabDesign {
  SettingTab tab;
  std::vector<const char*> textHeadings;
  std::vector<const char*> textRowLabels;
  struct Line {
    const char* name;
    int top;
    std::optional<QPalette::ColorRole> shade;  // none for a line that draws both shades itself
  };
  std::vector<Line> lines;
  int boxHeadingTop;
  std::vector<const char*> boxHeadings;
  std::vector<const char*> boxRowLabels;
};

void MainWindow::BuildTrackTab(QWidget* page, const TrackTabDesign& design) {
  const std::vector<FieldRow> texts = FieldRows(design.tab, {FieldKind::Text});
  const int textLeft[] = {kPrefixLeft, kSuffixLeft, kErrorMessageLeft};
  const auto textTop = [](std::size_t row) { return 360 + static_cast<int>(row) * 720; };
  for (std::size_t column = 0; column < design.textHeadings.size(); ++column) {
    AddLabel(page, design.textHeadings[column], Words(texts.front()[column]->column),
             Twips(textLeft[column], 120, kSettingTextWidth, kLabelHeight));
  }
  for (std::size_t row = 0; row < texts.size(); ++row) {
    AddLabel(page, design.textRowLabels[row], LabelText(texts[row].front()->row),
             Twips(kRowLabelLeft, textTop(row), kRowLabelWidth, kSettingTextHeight));
  }
  for (std::size_t row = 0; row < texts.size(); ++row) {
    for (std::size_t column = 0; column < texts[row].size(); ++column) {
      AddSettingField(page, *texts[row][column],
                      Twips(textLeft[column], textTop(row), kSettingTextWidth, kSettingTextHeight));
    }
  }

  const int lineWidth = kErrorMessageLeft + kSettingTextWidth - kRowLabelLeft;
  for (const TrackTabDesign::Line& line : design.lines) {
    const QRect place = Twips(kRowLabelLeft, line.top, lineWidth, 15);
    if (line.shade)
      AddLine(page, line.name, place, *line.shade);
    else
      AddEtchedLine(page, line.name, place);
  }

  const std::vector<FieldRow> boxes =
      FieldRows(design.tab, {FieldKind::Sentinel, FieldKind::Number});
  const auto boxTop = [&design](std::size_t row) {
    return design.boxHeadingTop + 360 + static_cast<int>(row) * 480;
  };
  for (std::size_t column = 0; column < design.boxHeadings.size(); ++column) {
    AddLabel(page, design.boxHeadings[column], Words(boxes.front()[column]->column),
             Twips(kSentinelColumnLeft[column], design.boxHeadingTop, kSmallBoxWidth, kLabelHeight),
             Qt::AlignCenter);
  }
  for (std::size_t row = 0; row < boxes.size(); ++row) {
    AddLabel(page, design.boxRowLabels[row], Words(boxes[row].front()->row),
             Twips(kRowLabelLeft, boxTop(row), kRowLabelWidth, kSmallBoxHeight));
  }
  for (std::size_t row = 0; row < boxes.size(); ++row) {
    for (std::size_t column = 0; column < boxes[row].size(); ++column) {
      AddSettingField(
          page, *boxes[row][column],
          Twips(kSentinelColumnLeft[column], boxTop(row), kSmallBoxWidth, kSmallBoxHeight));
    }
  }
}

void MainWindow::BuildIsoTracksTab(QWidget* page) {
  BuildTrackTab(page, {.tab = SettingTab::IsoTracks,
                       .textHeadings = {"Label1", "Label2", "Label3"},
                       .textRowLabels = {"Label11", "Label9"},
                       .lines = {{"Line1", 1920, QPalette::Dark}, {"Line2", 1935, QPalette::Light}},
                       .boxHeadingTop = 2160,
                       .boxHeadings = {"Label21", "Label22", "Label5", "Label6"},
                       .boxRowLabels = {"Label18", "Label17"}});
}

void MainWindow::BuildJis2TracksTab(QWidget* page) {
  BuildTrackTab(page, {.tab = SettingTab::Jis2Tracks,
                       .textHeadings = {"Label47", "Label46", "Label45"},
                       .textRowLabels = {"Label48"},
                       .lines = {{"Line7", 1200, std::nullopt}},
                       .boxHeadingTop = 1440,
                       .boxHeadings = {"Label54", "Label53", "Label14", "Label19"},
                       .boxRowLabels = {"Label12"}});
  auto* startChar = qobject_cast<QWidget*>(SettingControl(SettingField::Jis2StartCharacter));
  QPalette palette = startChar->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  startChar->setPalette(palette);

  const SettingFieldInfo& startCode = FieldInfo(SettingField::Jis2StartCode);
  auto* readMode = AddControl<QGroupBox>(page, "Frame2");
  readMode->setTitle(Words(startCode.row));
  readMode->setGeometry(Twips(120, 2400, 5400, 1560));
  auto* lockOff = AddControl<QRadioButton>(readMode, "uxJisReadMode(0)");
  lockOff->setText(QStringLiteral("Lock Off"));
  lockOff->setGeometry(Twips(240, 420, 1320, 300));
  auto* lock = AddControl<QRadioButton>(readMode, "uxJisReadMode(1)");
  lock->setText(QStringLiteral("Lock"));
  lock->setGeometry(Twips(1680, 420, 1080, 300));
  AddButton(readMode, "uxJisChangeMode", QStringLiteral("Change mode..."),
            Twips(2880, 345, 1800, 435));
  AddSettingField(readMode, startCode, Twips(240, 960, 1455, kSmallBoxHeight));
  jisReadModeOptions_[0] = lockOff;
  jisReadModeOptions_[1] = lock;
}

// ---------------------------------------------------------------------------------------------
// Names and tab order

void MainWindow::NameControls() {
  for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
    const auto field = static_cast<SettingField>(i);
    if (auto* widget = qobject_cast<QWidget*>(SettingControl(field)))
      widget->setAccessibleName(QString::fromStdString(DescribeSettingField(field)));
  }
  QComboBox* const lists[] = {track1ModeList_, track2ModeList_, jis2ModeList_, outputOrderList_};
  for (std::size_t i = 0; i < kSettingListCount; ++i) {
    lists[i]->setAccessibleName(
        QString::fromStdString(DescribeSettingList(static_cast<SettingList>(i))));
  }
  info_->setAccessibleName(QStringLiteral("Message"));
  firmwareBox_->setAccessibleName(QStringLiteral("Firmware"));
  layoutFileBox_->setAccessibleName(QStringLiteral("Layout file"));
  // The editable list's own text box is what a screen reader lands in; unnamed, it would be
  // announced by its text alone ("Enable").
  if (QLineEdit* edit = jis2ModeList_->lineEdit())
    edit->setAccessibleName(jis2ModeList_->accessibleName());
  const std::pair<const char*, QWidget*> buddies[] = {{"Label15", track1ModeList_},
                                                      {"Label16", track2ModeList_},
                                                      {"out_order", outputOrderList_},
                                                      {"Label4", jis2ModeList_}};
  for (const auto& [label, control] : buddies) {
    if (auto* found = findChild<QLabel*>(QString::fromLatin1(label)))
      found->setBuddy(control);
  }
}

void MainWindow::SetTabOrder() {
  // Reading order: the tab bar, the tabs' controls row by row (only the shown tab's are
  // reachable), the two panes, then the row of commands from left to right.
  std::vector<QWidget*> chain = {tabs_->tabBar()};
  for (int page = 0; page < tabs_->count(); ++page) {
    std::vector<QWidget*> controls =
        ReadingOrder(tabs_->widget(page), controls_[static_cast<std::size_t>(page)]);
    // The start code is typed before the change it goes with.
    const auto change = std::find_if(controls.begin(), controls.end(), [](QWidget* w) {
      return w->objectName() == QLatin1String("uxJisChangeMode");
    });
    const auto start = std::find_if(controls.begin(), controls.end(), [](QWidget* w) {
      return w->objectName() == QLatin1String("uxJisStart");
    });
    if (change != controls.end() && start != controls.end() && change < start)
      std::rotate(change, change + 1, start + 1);
    chain.insert(chain.end(), controls.begin(), controls.end());
  }
  chain.push_back(info_);
  chain.push_back(firmwareBox_);
  chain.push_back(findChild<QPushButton*>(QStringLiteral("cmdSwipeTest")));
  for (const char* name : {"Command14", "uxRestoreMsrSettings", "uxOpenSettingFile",
                           "uxSaveSettings", "Command_card", "CmdASCIITable", "Command13"})
    chain.push_back(findChild<QPushButton*>(QString::fromLatin1(name)));
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace krv
