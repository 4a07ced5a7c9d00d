// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ReadModeLock.h"
#include "app/dialogs/AsciiTableDialog.h"
#include "app/dialogs/SwipeTestDialog.h"
#include "device/DeviceLink.h"
#include "files/Prompter.h"
#include "files/ShippedFiles.h"
#include "jis2lock/UserStorePasswordEntry.h"
#include "keyboards/Keyboards.h"
#include "keyboards/Typing.h"
#include "settings/SettingsForm.h"
#include "settings/UpdateRestore.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace krv {

class ReaderDirectory;
class UserStore;

// The utility's one main window. Its controls are the only copy of the settings while the program
// runs; commands read them, call the core and write the results back.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kVersionMajor = 1;
  static constexpr int kVersionMinor = 0;
  static constexpr int kVersionRevision = 1;
  static inline const QString kDesignedCaption =
      QStringLiteral("DezUdudur Card Reader Configuration Utility");
  // A control's "Tag" property: setting fields carry kSettingFieldTag; controls whose enabled
  // state belongs to the language option carry kLanguageOptionTag. The two differ only in case.
  static inline const QString kSettingFieldTag = QStringLiteral("x");
  static inline const QString kLanguageOptionTag = QStringLiteral("X");
  static constexpr const char* kTagProperty = "Tag";

  // `shippedFolders`: where the start-up looks for the default settings file and the German
  // layout file, in order; when none is given, the program's folder alone.
  MainWindow(DeviceLink& usb, Prompter& prompter, UserStore& store, QString programFolder,
             ShippedFileFolders shippedFolders = {}, QWidget* parent = nullptr);

  // Shows `text` in the message pane, after emptying it when `clear` is true.
  void ShowMessage(bool clear, const QString& text);
  void SetControlsEnabled(bool enabled);
  void ClearSettingFields();
  void ConnectReader();
  // Where a search that found no reader is looked into, so that the "Device not found" box can
  // say whether a reader is attached and why it could not be used; without one the box says
  // only that none was found.
  void SetReaderDirectory(ReaderDirectory* directory) { readerDirectory_ = directory; }

  // Runs one operator command unless another is still running (a search processes window events
  // while it waits, so clicks and timer ticks arrive in the middle of it). False when refused.
  bool RunCommand(const std::function<void()>& command);
  // Called as each operator command ends, before another may start: it keeps what the command
  // changed outside the window (the simulated readers' state file). A text it returns is a
  // problem shown to the operator.
  using CommandEnded = std::function<std::optional<std::string>()>;
  void SetCommandEnded(CommandEnded commandEnded) { commandEnded_ = std::move(commandEnded); }
  bool IsCommandRunning() const { return commandRunning_; }

  // The window's settings as one plain value, and back. Showing selects the options before it
  // fills the boxes, so that an option's own reaction cannot undo a box's new text.
  SettingsForm ReadSettingsForm() const;
  void ShowSettingsForm(const SettingsForm& form);

  // The commands of the buttons, each run through RunCommand by its button.
  void RestoreSettings();
  void UpdateSettings();
  void UpdateKeyLayout();
  void SelectKeyFile();
  void MakeThisKeyboardLayout();
  // The layout file `path` in use from now on, and remembered for the next start.
  void ChooseKeyFile(const std::string& path);
  // Where "Select..." opens.
  std::string KeyFileDialogFolder() const;
  // "Change mode...": the JIS2 read mode and start code, behind the password.
  void ChangeReadMode();
  // The read-mode lock, whose dialogs and system-wide settings file tests replace.
  ReadModeLock& JisReadModeLock() { return *readModeLock_; }
  void OpenSettingFile();
  void SaveSettingFile();
  void LoadDefaultSettingFile();
  // Applies the settings file to the window, its setting fields emptied first; when the file
  // cannot be read to its end the window stays as it was, a box says why, and the result is false.
  bool ReadSettingFileIntoWindow(const std::string& path);
  // A box (caption "USB") telling what went wrong; the pane is emptied so that no earlier
  // success stays in view.
  void ShowProblem(const std::string& text);
  // The language option pair: the chosen table, and whether a layout file can be chosen.
  void SelectLanguage(int index);
  int LanguageIndex() const { return languageIndex_; }
  const KeyTables& KeyLayoutTables() const { return keyTables_; }
  void LoadBuiltInKeyTables() { keyTables_ = KeyTables(); }

  // The setting text field that the ASCII table inserts into.
  QWidget* CurrentField() const { return currentField_; }
  void SetCurrentField(QWidget* field) { currentField_ = field; }
  // The ASCII Table command on the current field, and how it shows its dialog (tests drive it).
  void AsciiTable();
  void SetShowAsciiTable(ShowAsciiTable show) { showAsciiTable_ = std::move(show); }

  // The swipe test, and how it shows its dialog (tests drive it).
  void SwipeTest();
  void SetShowSwipeTest(ShowSwipeTest show) { showSwipeTest_ = std::move(show); }
  // Update with the operator's fields after the whole-layout test; what it says of the outcome.
  std::string WriteOperatorsSettingsBack();
  // Update's sending, which remembers the table the reader then types with.
  ReaderOutcome SendFieldsToReader(const SettingsForm& form);
  // Where the swipe test finds this computer's keyboard (tests give one of their own).
  using FindKeyboard = std::function<std::optional<FoundKeyboard>(std::string& error)>;
  void SetFindKeyboard(FindKeyboard find) { findKeyboard_ = std::move(find); }
  // A simulated reader's swipe: the keys the connected reader presses for its test card and the
  // characters they stand for; nullopt with `problem` when it has none to give.
  struct ReaderKeys {
    std::vector<KeyPress> presses;
    std::u32string intended;
  };
  using SimulatedSwiper = std::function<std::optional<ReaderKeys>(std::string& problem)>;
  void SetSimulatedSwiper(SimulatedSwiper swiper) { simulatedSwiper_ = std::move(swiper); }

  // Every control of the window in the order they were designed, timer and lines included; the
  // tabs not shown yet are built first.
  const std::vector<QObject*>& Controls();
  // Builds the tabs not shown yet, for tests and tools that look for controls by name. The ISO
  // and JIS2 tabs are otherwise built when first shown: the window appears sooner, and an
  // operator who never opens them never carries them.
  void BuildAllTabs();

  // The text of a text box, label, button, frame or list, whatever its kind; empty for controls
  // without one. Setting a text on a control without one does nothing.
  static QString ControlText(const QObject* control);
  static void SetControlText(QObject* control, const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Building the window.
  void BuildOutsideTabs();
  void BuildGeneralTab(QWidget* page);
  void BuildIsoTracksTab(QWidget* page);
  void BuildJis2TracksTab(QWidget* page);
  // The ISO and JIS2 tabs, one design but for the names of their labels and lines.
  struct TrackTabDesign;
  void BuildTrackTab(QWidget* page, const TrackTabDesign& design);
  // Builds a tab not built yet and gives it what commands left for it meanwhile.
  void BuildTab(int index);
  void ConnectEvents();
  void ConnectJis2Events();

  // Load steps run by the constructor.
  void Load();
  void FillModeLists();

  // Designer helpers: sizes and places are in twips and become pixels at the screen's resolution.
  QRect Twips(int left, int top, int width, int height) const;
  // How much the designed grid shrinks to fit the screen's free area: 1 where it fits as designed.
  double FitScale() const;
  // Accessible names in the operator's words, and labels tied to their controls.
  void NameControls();
  void SetTabOrder();
  template <class Control>
  Control* AddControl(QWidget* parent, std::string_view name, const QString& tag = {});
  QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, QRect place);
  QLabel* AddLabel(QWidget* parent, const char* name, const QString& caption, QRect place,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
  QPlainTextEdit* AddSettingText(QWidget* parent, std::string_view name, QRect place);
  QLineEdit* AddSmallBox(QWidget* parent, std::string_view name, QRect place, std::size_t maxLength,
                         const QString& toolTip);
  QWidget* AddSettingField(QWidget* parent, const SettingFieldInfo& field, QRect place);
  QComboBox* AddModeList(QWidget* parent, std::string_view name, bool editable, QRect place);
  QFrame* AddLine(QWidget* parent, const char* name, QRect place, QPalette::ColorRole shade);
  QFrame* AddEtchedLine(QWidget* parent, const char* name, QRect place);

  void CentreOnScreen();
  QObject* SettingControl(SettingField field) const;
  std::string KeyFilePath() const;
  // The first of the shipped file's places that holds it.
  std::optional<std::string> FindShippedFile(std::string_view name) const;

  DeviceLink& usb_;
  ReaderDirectory* readerDirectory_ = nullptr;
  Prompter& prompter_;
  UserStore& store_;
  QString programFolder_;
  ShippedFileFolders shippedFolders_;

  // The controls by tab, in the order they were designed; the first also holds those outside
  // the tabs. A tab's list fills when the tab is built.
  static constexpr int kTabCount = 3;
  std::array<std::vector<QObject*>, kTabCount> controls_;
  std::array<bool, kTabCount> tabBuilt_ = {true, false, false};
  int tabBeingBuilt_ = 0;
  std::vector<QObject*> allControls_;
  // What the fields and the read mode of tabs not built yet hold, and whether the controls were
  // last enabled or disabled (nothing yet: as designed).
  SettingsForm unbuiltFields_ = SettingsForm::Initial();
  std::optional<bool> controlsEnabled_;
  QWidget* currentField_ = nullptr;
  ShowAsciiTable showAsciiTable_ = ShowAsciiTableModally;
  ShowSwipeTest showSwipeTest_ = ShowSwipeTestModally;
  FindKeyboard findKeyboard_ = FindThisComputersKeyboard;
  SimulatedSwiper simulatedSwiper_;
  // The table the reader was last sent from this window, which is the one it types with.
  std::optional<KeyMapTable> lastSentTable_;
  // What the operator expects a test card to give, kept while the window is open.
  QString swipeExpected_;
  CommandEnded commandEnded_;
  bool commandRunning_ = false;
  // Set while the window itself checks a read-mode option for the values it shows (a settings
  // file, Restore, the tab being built): only the operator's choice empties the start code.
  bool showingReadMode_ = false;
  bool connecting_ = false;
  bool closeRequested_ = false;
  bool shownOnce_ = false;
  double gridScale_ = 1.0;

  QTabWidget* tabs_ = nullptr;
  QTimer* startupConnectTimer_ = nullptr;
  QPushButton* connectButton_ = nullptr;
  QPushButton* restoreButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QPlainTextEdit* info_ = nullptr;
  QPlainTextEdit* firmwareBox_ = nullptr;
  QPlainTextEdit* layoutFileBox_ = nullptr;
  QPlainTextEdit* packagePrefixBox_ = nullptr;
  QComboBox* track1ModeList_ = nullptr;
  QComboBox* track2ModeList_ = nullptr;
  QComboBox* outputOrderList_ = nullptr;
  QComboBox* jis2ModeList_ = nullptr;
  QRadioButton* language_[2] = {nullptr, nullptr};
  QRadioButton* jisReadModeOptions_[2] = {nullptr, nullptr};
  QPushButton* selectLayoutFileButton_ = nullptr;
  QPushButton* thisKeyboardButton_ = nullptr;

  KeyTables keyTables_;
  std::unique_ptr<UserStorePasswordEntry> jisPasswordEntry_;
  std::unique_ptr<ReadModeLock> readModeLock_;
  int languageIndex_ = 0;
};

}  // namespace krv
