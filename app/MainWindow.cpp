// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "app/SettingTextEditing.h"
#include "app/dialogs/DialogFit.h"
#include "device/ReaderDirectory.h"
#include "files/FileBytes.h"
#include "files/FileDialogs.h"
#include "files/ShippedFiles.h"
#include "files/UserStore.h"
#include "keyboards/Keyboards.h"
#include "keyboards/SwipeTest.h"
#include "settings/LayoutCheck.h"
#include "settings/ReaderReadBack.h"
#include "settings/SettingFile.h"

namespace krv {

namespace {

// The window's designed size, in twips.
constexpr int kWindowWidth = 10290;
constexpr int kWindowHeight = 7080;

const QString kApplicationTitle = QStringLiteral("USB");
const QString kDeviceFound = QStringLiteral("Device Found\r\n");
const QString kDeviceNotFound = QStringLiteral("Device not found\r\n");
const char* const kDeviceNotFoundWarning =
    "Device not found. Please attach the device and then run the program again.";

QStringList ChoicesOf(SettingList list) {
  QStringList choices;
  for (const std::string_view choice : SettingListChoices(list))
    choices.push_back(QString::fromLatin1(choice.data(), static_cast<qsizetype>(choice.size())));
  return choices;
}

const char* const kKeyFileFilter = "(*.key)|*.key|(*.*)|*.*";
const char* const kInvalidKeyFile = "Invalid key code file: ";
const char* const kSettingFileFilter = "(*.MAP)|*.map|(*.*)|*.*";

// The designed face, or the first of its look-alikes that this system has. Only a family the
// system has is named: for each one it lacks, the toolkit asks the system for substitutes, which
// costs more at start-up than everything else the window draws.
QFont DesignedFont(double scale) {
  const QStringList installed = QFontDatabase::families();
  QFont font;
  for (const char* family :
       {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}) {
    if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) {
      font.setFamily(QString::fromLatin1(family));
      break;
    }
  }
  // None of them: the system's own sans-serif face.
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(9.75 * scale);
  return font;
}

bool IsLine(const QWidget* widget) {
  const auto* frame = qobject_cast<const QFrame*>(widget);
  return frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
}

// The folder a file is in, in the system's own notation.
std::string FolderOfFile(const std::string& path) {
  return QDir::toNativeSeparators(QFileInfo(QString::fromStdString(path)).absolutePath())
      .toStdString();
}

// The timer and the lines have no enabled state of their own, and the language option's controls
// follow the option.
void EnableControls(const std::vector<QObject*>& controls, bool enabled) {
  for (QObject* control : controls) {
    auto* widget = qobject_cast<QWidget*>(control);
    if (widget && !IsLine(widget) &&
        widget->property(MainWindow::kTagProperty).toString() != MainWindow::kLanguageOptionTag)
      widget->setEnabled(enabled);
  }
}

}  // namespace

MainWindow::MainWindow(DeviceLink& usb, Prompter& prompter, UserStore& store, QString programFolder,
                       ShippedFileFolders shippedFolders, QWidget* parent)
    : QWidget(parent),
      usb_(usb),
      prompter_(prompter),
      store_(store),
      programFolder_(std::move(programFolder)),
      shippedFolders_(std::move(shippedFolders)) {
  // Given no folders, the window looks beside the program alone.
  if (ShippedFileCandidates(shippedFolders_, kDefaultSettingFileName).empty())
    shippedFolders_.programFolder = QDir::toNativeSeparators(programFolder_).toStdString();
  setObjectName(QStringLiteral("Form1_KRV"));
  setWindowTitle(kDesignedCaption);
  gridScale_ = FitScale();
  setFont(DesignedFont(gridScale_));
  setFixedSize(Twips(0, 0, kWindowWidth, kWindowHeight).size());

  BuildOutsideTabs();
  BuildGeneralTab(tabs_->widget(0));
  for (int index = 1; index < kTabCount; ++index) tabs_->widget(index)->installEventFilter(this);
  NameControls();
  SetTabOrder();
  jisPasswordEntry_ = std::make_unique<UserStorePasswordEntry>(store_);
  readModeLock_ = std::make_unique<ReadModeLock>(this, prompter_, *jisPasswordEntry_);
  ConnectEvents();
  // The load may wait on a message box (a missing default settings file), whose event loop lets
  // the start-up timer tick: the load counts as a running command so that the connect waits for
  // it and for the window to be shown.
  RunCommand([this] { Load(); });
}

// ---------------------------------------------------------------------------------------------
// The designed grid on this screen

double MainWindow::FitScale() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen)
    return 1.0;
  const QRect area = screen->availableGeometry();
  const double width = kWindowWidth * logicalDpiX() / 1440.0;
  const double height = kWindowHeight * logicalDpiY() / 1440.0;
  // The designed layout as it is wherever it fits; on a small or highly scaled screen the whole
  // grid and its font shrink together rather than leave controls off the screen.
  const double scale = std::min({1.0, (area.width() - kFrameAllowanceWidth) / width,
                                 (area.height() - kFrameAllowanceHeight) / height});
  return scale > 0 ? scale : 1.0;
}

QRect MainWindow::Twips(int left, int top, int width, int height) const {
  const double x = gridScale_ * logicalDpiX() / 1440.0;
  const double y = gridScale_ * logicalDpiY() / 1440.0;
  return QRect(qRound(left * x), qRound(top * y), qRound(width * x), qRound(height * y));
}

// ---------------------------------------------------------------------------------------------
// Events, and the tabs built when first shown

void MainWindow::ConnectEvents() {
  connect(startupConnectTimer_, &QTimer::timeout, this, [this] {
    // A tick that arrives while the load or another command is running comes again shortly, so
    // the start-up connect is not lost; one that arrives during a connect has nothing left to do.
    if (!RunCommand([this] { ConnectReader(); }) && !connecting_)
      startupConnectTimer_->start();
  });
  connect(connectButton_, &QPushButton::clicked, this,
          [this] { RunCommand([this] { ConnectReader(); }); });
  connect(exitButton_, &QPushButton::clicked, this, [this] { RunCommand([this] { close(); }); });
  const auto onClick = [this](const char* name, void (MainWindow::*command)()) {
    auto* button = findChild<QPushButton*>(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this,
            [this, command] { RunCommand([this, command] { (this->*command)(); }); });
  };
  onClick("uxRestoreMsrSettings", &MainWindow::RestoreSettings);
  onClick("Command_card", &MainWindow::UpdateSettings);
  onClick("DownLanguage", &MainWindow::UpdateKeyLayout);
  onClick("Command15", &MainWindow::SelectKeyFile);
  onClick("cmdThisKeyboard", &MainWindow::MakeThisKeyboardLayout);
  onClick("CmdASCIITable", &MainWindow::AsciiTable);
  onClick("cmdSwipeTest", &MainWindow::SwipeTest);
  onClick("uxOpenSettingFile", &MainWindow::OpenSettingFile);
  onClick("uxSaveSettings", &MainWindow::SaveSettingFile);
  // However an option comes to be checked (a click, Space, an arrow key, a screen reader's Toggle,
  // a settings file), the layout Update sends and the file controls follow it: an option shown
  // checked must be the one in force. It sends nothing, so it need not wait for a command.
  for (int index = 0; index < 2; ++index) {
    connect(language_[index], &QRadioButton::toggled, this, [this, index](bool checked) {
      if (checked)
        SelectLanguage(index);
    });
  }
  // Typing over the JIS2 list's text leaves it with no selected entry, as the record needs a
  // chosen one.
  connect(jis2ModeList_, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (jis2ModeList_->currentIndex() < 0 ||
        jis2ModeList_->itemText(jis2ModeList_->currentIndex()) == text)
      return;
    const QSignalBlocker blocker(jis2ModeList_);
    QLineEdit* edit = jis2ModeList_->lineEdit();
    const int caret = edit->cursorPosition();
    jis2ModeList_->setCurrentIndex(-1);
    jis2ModeList_->setEditText(text);
    edit->setCursorPosition(caret);
  });
}

void MainWindow::ConnectJis2Events() {
  connect(findChild<QPushButton*>(QStringLiteral("uxJisChangeMode")), &QPushButton::clicked, this,
          [this] { RunCommand([this] { ChangeReadMode(); }); });
  // Only the operator's own choice of a read mode empties the start code: code that selects an
  // option (a settings file, a read-back) sets the start code that belongs with it. The operator
  // chooses by a click (on the checked option too) or by anything else that checks one, such as
  // the arrow keys or a screen reader's Toggle.
  const auto chosen = [this] {
    if (!showingReadMode_)
      SetControlText(SettingControl(SettingField::Jis2StartCode), QString());
  };
  for (QRadioButton* option : jisReadModeOptions_) {
    connect(option, &QRadioButton::clicked, this, chosen);
    connect(option, &QRadioButton::toggled, this, [chosen](bool checked) {
      if (checked)
        chosen();
    });
  }
}

void MainWindow::BuildTab(int index) {
  if (tabBuilt_[index])
    return;
  tabBuilt_[index] = true;
  QWidget* page = tabs_->widget(index);
  tabBeingBuilt_ = index;
  if (index == 1)
    BuildIsoTracksTab(page);
  else
    BuildJis2TracksTab(page);
  tabBeingBuilt_ = 0;

  for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
    QObject* control = SettingControl(static_cast<SettingField>(i));
    if (control && page->isAncestorOf(qobject_cast<QWidget*>(control)))
      SetControlText(control, QString::fromStdString(unbuiltFields_.fields[i]));
  }
  if (index == 2) {
    ConnectJis2Events();
    const QScopedValueRollback showing(showingReadMode_, true);
    jisReadModeOptions_[unbuiltFields_.readMode == 0 ? 0 : 1]->setChecked(true);
  }
  if (controlsEnabled_)
    EnableControls(controls_[index], *controlsEnabled_);
  // Children made inside a page that is already on screen are shown only when told; until then
  // they count as hidden, and the tab order would leave them out and so put them last.
  if (page->isVisible()) {
    for (QObject* child : page->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->show();
    }
  }
  NameControls();
  SetTabOrder();
}

void MainWindow::BuildAllTabs() {
  for (int index = 1; index < kTabCount; ++index) BuildTab(index);
}

const std::vector<QObject*>& MainWindow::Controls() {
  BuildAllTabs();
  allControls_.clear();
  for (const std::vector<QObject*>& tab : controls_)
    allControls_.insert(allControls_.end(), tab.begin(), tab.end());
  return allControls_;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    for (int index = 1; index < kTabCount; ++index) {
      if (watched == tabs_->widget(index))
        BuildTab(index);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Load

void MainWindow::Load() {
  setWindowTitle(
      kDesignedCaption +
      QStringLiteral(" V%1.%2R%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
  // The operator's own layout file when one was chosen before; otherwise the shipped German
  // layout where the installation put it, or, where there is none, the program's folder, so that
  // the operator sees where the file is expected.
  const std::optional<std::string> keyFile = store_.Read(kUserStoreSection, kLayoutFileKey).text;
  const std::optional<std::string> shippedLayout =
      keyFile ? std::nullopt : FindShippedFile(kGermanLayoutFileName);
  const QString germanLayout =
      shippedLayout
          ? QString::fromStdString(*shippedLayout)
          : QDir::toNativeSeparators(
                programFolder_ + QLatin1Char('/') +
                QString::fromLatin1(kGermanLayoutFileName.data(),
                                    static_cast<qsizetype>(kGermanLayoutFileName.size())));
  layoutFileBox_->setPlainText(keyFile ? QString::fromStdString(*keyFile) : germanLayout);
  tabs_->setCurrentIndex(0);
  FillModeLists();
  startupConnectTimer_->start();
  currentField_ = packagePrefixBox_;
  ShowSettingsForm(SettingsForm::Initial());
  LoadDefaultSettingFile();
  LoadBuiltInKeyTables();
}

void MainWindow::FillModeLists() {
  for (QComboBox* list : {track1ModeList_, track2ModeList_, jis2ModeList_}) {
    list->clear();
    list->addItems(ChoicesOf(SettingList::Track1DecodeMode));
  }
  outputOrderList_->clear();
  outputOrderList_->addItems(ChoicesOf(SettingList::OutputOrder));
}

// ---------------------------------------------------------------------------------------------
// Window services

void MainWindow::ShowMessage(bool clear, const QString& text) {
  if (clear) {
    info_->clear();
  }
  QTextCursor end(info_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
}

void MainWindow::SetControlsEnabled(bool enabled) {
  controlsEnabled_ = enabled;
  for (const std::vector<QObject*>& tab : controls_) EnableControls(tab, enabled);
  // Connect stays usable whatever happened, so the operator can always try again.
  connectButton_->setEnabled(true);
}

void MainWindow::ClearSettingFields() {
  for (const std::vector<QObject*>& tab : controls_) {
    for (QObject* control : tab) {
      if (control->property(kTagProperty).toString() == kSettingFieldTag) {
        SetControlText(control, QString());
      }
    }
  }
  for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
    if (!SettingControl(static_cast<SettingField>(i)))
      unbuiltFields_.fields[i].clear();
  }
}

void MainWindow::ConnectReader() {
  connecting_ = true;
  setCursor(Qt::WaitCursor);
  usb_.InitDeviceLink();
  usb_.OpenReader();
  const bool found = usb_.ErrorText().empty() && usb_.IsReaderOpen();
  if (!found) {
    usb_.SetFeatureReportLength(0);
    // A reader opened without the link's event is not usable; left open, every later command
    // would use it instead of searching again.
    usb_.CloseReader();
  }
  if (usb_.FeatureReportLength() != 0) {
    ShowMessage(true, kDeviceFound);
    SetControlsEnabled(true);
    std::string version;
    const bool read = usb_.ReadFirmwareVersion(version);
    firmwareBox_->setPlainText(read ? QString::fromStdString(version) : QString());
  } else {
    // Looked into only now: the search alone cannot tell a reader that is missing from one this
    // user may not open or another program holds, and each needs its own fix.
    std::string warning = kDeviceNotFoundWarning;
    if (readerDirectory_)
      warning += "\n\n" + DiagnoseMissingReader(*readerDirectory_).text;
    prompter_.MessageBox(warning, kApplicationTitle.toStdString(), MessageIcon::Exclamation,
                         MessageButtons::Ok);
    ShowMessage(true, kDeviceNotFound);
    SetControlsEnabled(false);
  }
  unsetCursor();
  connecting_ = false;
}

bool MainWindow::RunCommand(const std::function<void()>& command) {
  if (commandRunning_)
    return false;
  commandRunning_ = true;
  command();
  if (commandEnded_) {
    if (const std::optional<std::string> problem = commandEnded_())
      ShowProblem(*problem);
  }
  commandRunning_ = false;
  if (closeRequested_) {
    closeRequested_ = false;
    close();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Settings and the reader commands

namespace {

// The layout file read with the window's events processed between lines and the operator told
// through the prompter.
class WindowLayoutFileHost : public LayoutFileHost {
 public:
  explicit WindowLayoutFileHost(Prompter& prompter) : prompter_(prompter) {}
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  void ShowInvalidLayoutFile(const std::string& path) override {
    prompter_.MessageBox(kInvalidKeyFile + path, kApplicationTitle.toStdString(),
                         MessageIcon::Exclamation, MessageButtons::Ok);
  }
  void ShowLayoutReadError(int number, const std::string& description) override {
    prompter_.MessageBox(description, std::to_string(number), MessageIcon::None,
                         MessageButtons::Ok);
  }

 private:
  Prompter& prompter_;
};

}  // namespace

QObject* MainWindow::SettingControl(SettingField field) const {
  return findChild<QObject*>(QString::fromLatin1(
      SettingFieldName(field).data(), static_cast<qsizetype>(SettingFieldName(field).size())));
}

std::string MainWindow::KeyFilePath() const {
  return layoutFileBox_->toPlainText().toStdString();
}

SettingsForm MainWindow::ReadSettingsForm() const {
  SettingsForm form;
  for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
    const QObject* control = SettingControl(static_cast<SettingField>(i));
    form.fields[i] = control ? ControlText(control).toStdString() : unbuiltFields_.fields[i];
  }
  QComboBox* const lists[] = {track1ModeList_, track2ModeList_, jis2ModeList_, outputOrderList_};
  for (std::size_t i = 0; i < kSettingListCount; ++i) form.lists[i] = lists[i]->currentIndex();
  form.readMode = jisReadModeOptions_[0] ? (jisReadModeOptions_[0]->isChecked() ? 0 : 1)
                                         : unbuiltFields_.readMode;
  form.languageIndex = languageIndex_;
  return form;
}

void MainWindow::ShowSettingsForm(const SettingsForm& form) {
  QComboBox* const lists[] = {track1ModeList_, track2ModeList_, jis2ModeList_, outputOrderList_};
  for (std::size_t i = 0; i < kSettingListCount; ++i) {
    if (lists[i]->currentIndex() != form.lists[i])
      lists[i]->setCurrentIndex(form.lists[i]);
  }
  if (jisReadModeOptions_[0]) {
    const QScopedValueRollback showing(showingReadMode_, true);
    jisReadModeOptions_[form.readMode == 0 ? 0 : 1]->setChecked(true);
  } else
    unbuiltFields_.readMode = form.readMode == 0 ? 0 : 1;
  language_[form.languageIndex == 0 ? 0 : 1]->setChecked(true);
  for (std::size_t i = 0; i < kSettingFieldCount; ++i) {
    if (QObject* control = SettingControl(static_cast<SettingField>(i)))
      SetControlText(control, QString::fromStdString(form.fields[i]));
    else
      unbuiltFields_.fields[i] = form.fields[i];
  }
}

void MainWindow::ShowProblem(const std::string& text) {
  // Whatever the pane said belongs to an earlier command; left there it would read as this one's.
  ShowMessage(true, QString());
  prompter_.MessageBox(text, kApplicationTitle.toStdString(), MessageIcon::Exclamation,
                       MessageButtons::Ok);
}

void MainWindow::RestoreSettings() {
  setCursor(Qt::WaitCursor);
  SettingsForm form = ReadSettingsForm();
  const ReaderOutcome outcome = RestoreFromReader(usb_, form);
  unsetCursor();
  if (!outcome.ok()) {
    ShowProblem(outcome.problem);
    return;
  }
  ShowSettingsForm(form);
  ShowMessage(true, QString::fromLatin1(kRestoreFinished));
}

ReaderOutcome MainWindow::SendFieldsToReader(const SettingsForm& form) {
  setCursor(Qt::WaitCursor);
  WindowLayoutFileHost files(prompter_);
  const ReaderOutcome outcome = UpdateReader(usb_, form, keyTables_, KeyFilePath(), files);
  unsetCursor();
  if (outcome.ok())
    lastSentTable_ = keyTables_.chosen(form.languageIndex);
  return outcome;
}

void MainWindow::UpdateSettings() {
  const SettingsForm form = ReadSettingsForm();
  const ReaderOutcome outcome = SendFieldsToReader(form);
  if (!outcome.ok()) {
    ShowProblem(outcome.problem);
    return;
  }
  ShowMessage(true, QString::fromLatin1(kUpdateFinished));
  // Whether the reader kept what it was sent shows otherwise only at the station, as wrong data.
  // The reads come after every report of Update, and a failed one is told, never taken for a
  // failed Update.
  if (const std::optional<ReaderConfig> record = BuildReaderConfig(form)) {
    std::string failedStep;
    const std::optional<ReaderContents> contents = ReadBack(usb_, &failedStep);
    for (const std::string& line : ReadBackReport(form, *record, contents, failedStep))
      ShowMessage(false, QString::fromStdString(line) + QStringLiteral("\r\n"));
  }
  // The reader now types with this table; what it cannot type shows only at the till otherwise.
  for (const LayoutProblem& problem : CheckLayout(form, keyTables_.chosen(form.languageIndex))) {
    ShowMessage(false, QString::fromStdString(LayoutNote(problem)) + QStringLiteral("\r\n"));
  }
}

void MainWindow::UpdateKeyLayout() {
  setCursor(Qt::WaitCursor);
  WindowLayoutFileHost files(prompter_);
  const ReaderOutcome outcome =
      krv::UpdateKeyLayout(usb_, keyTables_, languageIndex_, KeyFilePath(), files);
  unsetCursor();
  if (!outcome.ok()) {
    ShowProblem(outcome.problem);
    return;
  }
  lastSentTable_ = keyTables_.chosen(languageIndex_);
}

void MainWindow::SwipeTest() {
  SwipeTestCase test;
  if (lastSentTable_) {
    test.table = *lastSentTable_;
    test.tableSource = "the table the last Update sent";
  } else {
    // The reader may hold anything then; the table Update would send is the best guess.
    test.table = keyTables_.chosen(languageIndex_);
    test.tableSource = "the table Update would send, as none was sent since the window opened";
  }
  for (const LayoutProblem& problem : CheckLayout(ReadSettingsForm(), test.table))
    test.knownUntypable.push_back(problem.character == "<SP>" ? " " : problem.character);
  std::string error;
  const std::optional<FoundKeyboard> keyboard = findKeyboard_(error);
  if (keyboard) {
    test.keyboard = keyboard->layout;
    test.keyboardName = keyboard->keyboard;
  } else {
    test.keyboardProblem = error;
  }
  SwipeTestDialog dialog(test, swipeExpected_, this);
  if (simulatedSwiper_) {
    dialog.SetSimulatedSwipe([this, &keyboard]() {
      SwipeTestDialog::SimulatedSwipe swipe;
      std::string problem;
      const std::optional<ReaderKeys> keys = simulatedSwiper_(problem);
      if (!keys) {
        swipe.problem = "The simulated reader typed nothing: " + problem;
        return swipe;
      }
      // Without this computer's keyboard the keys land as on the keyboard the English table is
      // made for.
      const KeyboardLayout layout =
          keyboard ? keyboard->layout : LayoutTypedByTable(BuiltInEnglishKeyTable());
      swipe.typed = TypeOnKeyboard(keys->presses, layout);
      swipe.intended = keys->intended;
      return swipe;
    });
  }
  dialog.SetLayoutTest(
      {.begin = [this](std::string& problem) -> std::optional<std::u32string> {
         if (!usb_.IsReaderOpen()) {
           problem = "No reader is connected: connect one, then test every character.";
           return std::nullopt;
         }
         if (!WriteEveryPrintableCharacter(usb_)) {
           problem =
               "The test characters could not be written to the reader. Connect again "
               "and press Update, so that it surely holds your settings.";
           return std::nullopt;
         }
         return EveryPrintableCharacter();
       },
       .end = [this]() -> std::string { return WriteOperatorsSettingsBack(); }});
  showSwipeTest_(dialog);
}

std::string MainWindow::WriteOperatorsSettingsBack() {
  // The operator's fields were never touched: Update sends them as they stand.
  const ReaderOutcome outcome = SendFieldsToReader(ReadSettingsForm());
  if (!outcome.ok()) {
    const std::string text =
        "Writing your settings back after the test failed: " + outcome.problem +
        " The reader may still type every printable character before each card: press Update "
        "to write your settings again.";
    ShowProblem(text);
    return text;
  }
  const std::string text = "Your settings were written back to the reader with Update.";
  ShowMessage(true, QString::fromStdString(text) + QStringLiteral("\r\n"));
  return text;
}

void MainWindow::SelectKeyFile() {
  std::string path;
  if (!FileDialogs::ShowOpenDialog(prompter_, "Open", KeyFileDialogFolder(), kKeyFileFilter,
                                   path)) {
    return;
  }
  ChooseKeyFile(path);
}

std::string MainWindow::KeyFileDialogFolder() const {
  // The folder of the file in use, where the operator last chose one; else where the shipped
  // layout files are, each named for its keyboard; else the program's own folder.
  const std::string current = KeyFilePath();
  if (OrdinaryFileExists(current))
    return FolderOfFile(current);
  if (const std::optional<std::string> german = FindShippedFile(kGermanLayoutFileName))
    return FolderOfFile(*german);
  return programFolder_.toStdString();
}

void MainWindow::MakeThisKeyboardLayout() {
  const std::vector<std::string>& ownFolders = shippedFolders_.userConfigFolders;
  std::string error = "no configuration folder of your own is known (is HOME set?)";
  const std::optional<SavedKeyboardLayout> saved =
      ownFolders.empty() ? std::nullopt : SaveThisComputersLayout(ownFolders.front(), error);
  if (!saved) {
    ShowProblem("The layout of this computer's keyboard was not made: " + error +
                ". The layout file in use was left as it was.");
    return;
  }
  ChooseKeyFile(saved->path);
  std::string text = "The layout of this computer's keyboard \"" + saved->keyboard.keyboard +
                     "\" (" + saved->keyboard.source + ") was saved as " + saved->path +
                     " and is chosen; Update sends it.\r\n";
  if (!saved->untypable.empty()) {
    text += "Note: this keyboard has no key for " + saved->untypable + "\r\n";
  }
  ShowMessage(true, QString::fromStdString(text));
}

void MainWindow::ChooseKeyFile(const std::string& path) {
  layoutFileBox_->setPlainText(QString::fromStdString(path));
  std::string error;
  if (!store_.Write(kUserStoreSection, kLayoutFileKey, path, error)) {
    prompter_.MessageBox(
        "The layout file " + path +
            " is used now, but it could not be remembered for the next start in " + store_.Name() +
            ". " + error + " Select the file again once that can be written.",
        kApplicationTitle.toStdString(), MessageIcon::Exclamation, MessageButtons::Ok);
  }
}

bool MainWindow::ReadSettingFileIntoWindow(const std::string& path) {
  std::string error;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, error);
  if (!bytes) {
    ShowProblem("The settings file " + path + " cannot be read: " + error +
                ". The window was left as it was.");
    return false;
  }
  // Read into a copy: a file that stops part-way must not leave half of it in the window, where
  // the next Update would send it.
  SettingsForm form = ReadSettingsForm();
  SettingFileStop stop;
  const bool complete = ReadSettingFile(
      *bytes, form,
      [this] {
        prompter_.MessageBox("unknow property!!", kApplicationTitle.toStdString(),
                             MessageIcon::None, MessageButtons::Ok);
      },
      &stop);
  if (!complete && stop.emptyFile()) {
    ShowProblem("The settings file " + path + " is empty, so the window was left as it was.");
    return false;
  }
  if (!complete) {
    ShowProblem("The settings file " + path + " cannot be used: line " + std::to_string(stop.line) +
                " (" + stop.key +
                ") holds a value the window cannot take, so the window was left as it was. "
                "Correct the file and open it again.");
    return false;
  }
  ShowSettingsForm(form);
  return true;
}

void MainWindow::OpenSettingFile() {
  std::string path;
  if (!FileDialogs::ShowOpenDialog(prompter_, "Open", programFolder_.toStdString(),
                                   kSettingFileFilter, path)) {
    ShowMessage(true, QStringLiteral("Cancel the Open.\r\n"));
    return;
  }
  if (ReadSettingFileIntoWindow(path))
    ShowMessage(true, QStringLiteral("finish the open.\r\n"));
}

void MainWindow::SaveSettingFile() {
  std::string path;
  if (!FileDialogs::ShowSaveDialog(prompter_, "Save", programFolder_.toStdString(),
                                   kSettingFileFilter, "", path,
                                   "File already exists, overwrite?")) {
    ShowMessage(true, QStringLiteral("cancel th Save."));
    return;
  }
  SettingFileProblem problem{};
  const std::optional<std::vector<std::uint8_t>> bytes =
      WriteSettingFileBytes(ReadSettingsForm(), &problem);
  std::string error;
  if (!bytes) {
    const char* what = problem.kind == SettingFileProblem::Kind::LineBreak
                           ? "holds a line break"
                           : "holds a character that a settings file cannot keep";
    error = "the field \"" + DescribeSettingField(problem.field) + "\" " + what;
  } else if (ReplaceFileBytes(path, *bytes, error)) {
    ShowMessage(true, QStringLiteral("finished th Save."));
    return;
  }
  ShowProblem("The settings were not saved to " + path + ": " + error + ".");
}

std::optional<std::string> MainWindow::FindShippedFile(std::string_view name) const {
  return FirstExistingFile(ShippedFileCandidates(shippedFolders_, name));
}

void MainWindow::LoadDefaultSettingFile() {
  const std::optional<std::string> path = FindShippedFile(kDefaultSettingFileName);
  if (!path) {
    prompter_.MessageBox("the KRV Default.Map not find!!", "KRV not Find", MessageIcon::None,
                         MessageButtons::Ok);
    return;
  }
  ReadSettingFileIntoWindow(*path);
}

void MainWindow::AsciiTable() {
  if (auto* field = qobject_cast<QPlainTextEdit*>(currentField_)) {
    RunAsciiTable(*field, this, showAsciiTable_);
  }
}

void MainWindow::ChangeReadMode() {
  BuildTab(2);
  const int option =
      jisReadModeOptions_[0]->isChecked() ? 0 : (jisReadModeOptions_[1]->isChecked() ? 1 : -1);
  const QString startCode = ControlText(SettingControl(SettingField::Jis2StartCode));
  if (const std::optional<QString> pane = readModeLock_->ChangeReadMode(usb_, option, startCode))
    ShowMessage(true, *pane);
}

void MainWindow::SelectLanguage(int index) {
  languageIndex_ = index == 0 ? 0 : 1;
  selectLayoutFileButton_->setEnabled(languageIndex_ != 0);
  thisKeyboardButton_->setEnabled(languageIndex_ != 0);
  layoutFileBox_->setEnabled(languageIndex_ != 0);
}

// ---------------------------------------------------------------------------------------------
// Control texts

QString MainWindow::ControlText(const QObject* control) {
  if (const auto* line = qobject_cast<const QLineEdit*>(control))
    return line->text();
  if (const auto* box = qobject_cast<const QPlainTextEdit*>(control))
    return FieldText(*box);
  if (const auto* list = qobject_cast<const QComboBox*>(control))
    return list->currentText();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control))
    return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(control))
    return label->text();
  if (const auto* frame = qobject_cast<const QGroupBox*>(control))
    return frame->title();
  return {};
}

void MainWindow::SetControlText(QObject* control, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setText(text);
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
    SetFieldText(*box, text);
  } else if (auto* list = qobject_cast<QComboBox*>(control)) {
    list->setCurrentText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
    frame->setTitle(text);
  }
}

// ---------------------------------------------------------------------------------------------
// Window events

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    CentreOnScreen();
  }
}

void MainWindow::CentreOnScreen() {
  const QScreen* screen = this->screen();
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  const QSize outer = frameGeometry().size();
  QPoint place = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
  // Never past the top or left edge, where the title bar and the first controls would be lost.
  place.setX(std::max(place.x(), area.left()));
  place.setY(std::max(place.y(), area.top()));
  move(place);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A running command still works on this window from inside its pauses; the close takes effect
  // as soon as it returns.
  if (commandRunning_) {
    closeRequested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace krv
