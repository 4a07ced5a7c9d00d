// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <vector>

#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

using ControlsTest = AppTest;

// Holds the designed contents of the main window as tables and compares the opened window with
// them, then checks start-up states, list entries, length limits, sizes, colours and fonts. Each
// test opens its own window first and finds controls by object name, so a renamed control fails
// here. The collection from Controls() also holds the start-up timer, which is why loops over it
// cast to QWidget and skip what is none. The tables of names are shared between tests, so a new
// row can bring a control under several checks.
constexpr int kOutside = -1;

// One row of the design. Tag and tool tip may be left out of a row; they are then empty, and the
// control must have none. The text is what the fixture's Shown gives for the control, which for a
// combo box is its current entry.
struct DesignedControl {
  const char* name;
  const char* kind;
  int tab;  // the tab of uxTab it stands on, or kOutside
  QString text;
  QString tag = {};
  QString toolTip = {};
};

const QString kNone;
// Tags are compared with their case: the Select button and the key file box carry the capital one,
// the boxes for setting values the small one.
const QString x = QStringLiteral("x");
const QString X = QStringLiteral("X");

// The key file's text depends on the test's program folder, so it is checked on its own.
const std::vector<DesignedControl> kDesign = {
    {"Command14", "QPushButton", kOutside, "Connect"},
    {"uxRestoreMsrSettings", "QPushButton", kOutside, "Restore"},
    {"uxOpenSettingFile", "QPushButton", kOutside, "Open..."},
    {"uxSaveSettings", "QPushButton", kOutside, "Save..."},
    {"Command_card", "QPushButton", kOutside, "Update"},
    {"CmdASCIITable", "QPushButton", kOutside, "ASCII Table..."},
    {"Command13", "QPushButton", kOutside, "Exit"},
    {"info", "QPlainTextEdit", kOutside, ""},
    {"txtFirmware", "QPlainTextEdit", kOutside, ""},
    {"cmdSwipeTest", "QPushButton", kOutside, "Swipe test..."},
    {"Label13", "QLabel", kOutside, "Message:"},
    {"Label29", "QLabel", kOutside, "Firmware:"},
    {"uxTab", "QTabWidget", kOutside, ""},
    // General
    {"Label7", "QLabel", 0, "Prefix"},
    {"Label8", "QLabel", 0, "Suffix"},
    {"Label10", "QLabel", 0, "Package:"},
    {"package_prefix_01", "QPlainTextEdit", 0, "", x},
    {"package_suffix_01", "QPlainTextEdit", 0, "<CR>", x},
    {"Label28", "QLabel", 0, "Delimiter:"},
    {"Label20", "QLabel", 0, "Succeed:"},
    {"Label24", "QLabel", 0, "Failed:"},
    {"txtOKPrefix_01", "QPlainTextEdit", 0, "", x},
    {"txtFailedPrefix_01", "QPlainTextEdit", 0, "", x},
    {"Frame3", "QGroupBox", 0, "Decode Mode"},
    {"Label15", "QLabel", 0, "Track 1:"},
    {"tk1_mode", "QComboBox", 0, "Enable"},
    {"Label16", "QLabel", 0, "Track 2:"},
    {"tk2_mode", "QComboBox", 0, "Enable"},
    {"out_order", "QLabel", 0, "Output Order:"},
    {"output_order", "QComboBox", 0, "TK1-TK2-JIS2"},
    {"Label4", "QLabel", 0, "JIS2:"},
    {"jis2_mode", "QComboBox", 0, "Enable"},
    {"Frame1", "QGroupBox", 0, "Language"},
    {"language(0)", "QRadioButton", 0, "English"},
    {"language(1)", "QRadioButton", 0, "Others"},
    {"Command15", "QPushButton", 0, "Select...", X},
    {"DownLanguage", "QPushButton", 0, "Update"},
    // ISO Tracks
    {"Label1", "QLabel", 1, "Prefix"},
    {"Label2", "QLabel", 1, "Suffix"},
    {"Label3", "QLabel", 1, "Error Message"},
    {"Label11", "QLabel", 1, "Track 1:"},
    {"Label9", "QLabel", 1, "Track 2:"},
    {"tk1_prefix_01", "QPlainTextEdit", 1, "", x},
    {"tk1_suffix_01", "QPlainTextEdit", 1, "", x},
    {"txtTK1ErrMsg_01", "QPlainTextEdit", 1, "", x},
    {"tk2_prefix_01", "QPlainTextEdit", 1, "", x},
    {"tk2_suffix_01", "QPlainTextEdit", 1, "", x},
    {"txtTK2ErrMsg_01", "QPlainTextEdit", 1, "", x},
    {"Line1", "QFrame", 1, ""},
    {"Line2", "QFrame", 1, ""},
    {"Label21", "QLabel", 1, "SS"},
    {"Label22", "QLabel", 1, "ES"},
    {"Label5", "QLabel", 1, "SC"},
    {"Label6", "QLabel", 1, "Len"},
    {"Label18", "QLabel", 1, "Track1"},
    {"Label17", "QLabel", 1, "Track2"},
    {"tk1_ss", "QLineEdit", 1, "%", x},
    {"tk1_es", "QLineEdit", 1, "?", x},
    {"tk1_sc", "QLineEdit", 1, "1", x, "Track1 start char"},
    {"tk1_len", "QLineEdit", 1, "76", x, "Track1 length"},
    {"tk2_ss", "QLineEdit", 1, ";", x},
    {"tk2_es", "QLineEdit", 1, "?", x},
    {"tk2_sc", "QLineEdit", 1, "1", x, "Track2 start char"},
    {"tk2_len", "QLineEdit", 1, "37", x, "Track2 length"},
    // JIS2 Tracks
    {"Label47", "QLabel", 2, "Prefix"},
    {"Label46", "QLabel", 2, "Suffix"},
    {"Label45", "QLabel", 2, "Error Message"},
    {"Label48", "QLabel", 2, "JIS Track:"},
    {"uxJisPrefix", "QPlainTextEdit", 2, "", x},
    {"uxJisSuffix", "QPlainTextEdit", 2, "", x},
    {"uxJisErrorMessage", "QPlainTextEdit", 2, "", x},
    {"Line7", "QFrame", 2, ""},
    {"Label54", "QLabel", 2, "SS"},
    {"Label53", "QLabel", 2, "ES"},
    {"Label14", "QLabel", 2, "SC"},
    {"Label19", "QLabel", 2, "Len"},
    {"Label12", "QLabel", 2, "JIS2"},
    {"uxJisSS", "QLineEdit", 2, "*", x},
    {"uxJisES", "QLineEdit", 2, "?", x},
    {"uxJisSC", "QLineEdit", 2, "1", x},
    {"uxJisLen", "QLineEdit", 2, "37", x},
    {"Frame2", "QGroupBox", 2, "Read mode Information"},
    {"uxJisReadMode(0)", "QRadioButton", 2, "Lock Off"},
    {"uxJisReadMode(1)", "QRadioButton", 2, "Lock"},
    {"uxJisChangeMode", "QPushButton", 2, "Change mode..."},
    {"uxJisStart", "QLineEdit", 2, "0000", x},
};

// The multi-line boxes for setting values, which share one length limit and one size. The message
// pane, the firmware box and the key file box are left out because they are read-only displays
// with sizes of their own.
const char* const kSettingTexts[] = {"package_prefix_01",  "package_suffix_01", "txtOKPrefix_01",
                                     "txtFailedPrefix_01", "tk1_prefix_01",     "tk1_suffix_01",
                                     "txtTK1ErrMsg_01",    "tk2_prefix_01",     "tk2_suffix_01",
                                     "txtTK2ErrMsg_01",    "uxJisPrefix",       "uxJisSuffix",
                                     "uxJisErrorMessage"};

TEST_F(ControlsTest, EveryControlHasItsDesignedKindTextTagTipAndTab) {
  Open();
  const auto* tabs = Find<QTabWidget>(QStringLiteral("uxTab"));
  ASSERT_NE(tabs, nullptr);
  const std::vector<QObject*>& collection = window->Controls();
  // The check runs from the table to the window: each row needs a control, and the trace names the
  // row when one of its checks fails.
  for (const DesignedControl& designed : kDesign) {
    SCOPED_TRACE(designed.name);
    const auto* control = Find(QString::fromLatin1(designed.name));
    ASSERT_NE(control, nullptr);
    // className gives the most derived class that declares Q_OBJECT, so a control replaced by such
    // a subclass fails here even though qobject_cast would still accept it.
    EXPECT_STREQ(control->metaObject()->className(), designed.kind);
    EXPECT_EQ(Shown(control), designed.text);
    // A property that was never set reads as an invalid QVariant, whose string is empty, so rows
    // without a tag match controls without the property.
    EXPECT_EQ(control->property("Tag").toString(), designed.tag);
    EXPECT_EQ(control->toolTip(), designed.toolTip);
    // isAncestorOf looks through all levels, so a control inside a group box still counts for its
    // page. For Label15, with tab 0, the answer must be true, false, false; kOutside is -1 and
    // equals no index, so those controls must be on no page.
    for (int tab = 0; tab < tabs->count(); ++tab) {
      EXPECT_EQ(tabs->widget(tab)->isAncestorOf(control), tab == designed.tab) << "tab " << tab;
    }
    EXPECT_NE(std::find(collection.begin(), collection.end(), control), collection.end());
  }

  // Its path is compared in the test about the store and the program folder; only the fixed traits
  // are checked here.
  const auto* keyFile = Find<QPlainTextEdit>(QStringLiteral("txtKeyFile"));
  ASSERT_NE(keyFile, nullptr);
  EXPECT_EQ(keyFile->property("Tag").toString(), X);
  EXPECT_TRUE(tabs->widget(0)->isAncestorOf(keyFile));
  EXPECT_TRUE(keyFile->isReadOnly());
}

// The timer must still be running when Open returns, so the 100 ms tick has not come yet and the
// tests below see the window as it was loaded.
TEST_F(ControlsTest, TimerIsSetForOneTickSoonAfterLoad) {
  Open();
  const QTimer* timer = StartUpTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_EQ(timer->interval(), 100);
  const std::vector<QObject*>& collection = window->Controls();
  EXPECT_NE(std::find(collection.begin(), collection.end(), timer), collection.end());
}

TEST_F(ControlsTest, DesignedStatesBeforeTheFirstConnect) {
  Open();
  // These four are the exceptions to the loop below, which names them again; a control whose
  // initial state changes has to be moved in both places.
  for (const char* name : {"uxRestoreMsrSettings", "Command15", "cmdThisKeyboard", "txtKeyFile"}) {
    EXPECT_FALSE(Find(QString::fromLatin1(name))->isEnabled()) << name;
  }
  int enabledWidgets = 0;
  for (QObject* control : window->Controls()) {
    // The cast gives null for the timer, which has no enabled state.
    const auto* widget = qobject_cast<QWidget*>(control);
    if (!widget)
      continue;
    const QString name = widget->objectName();
    if (name == "uxRestoreMsrSettings" || name == "Command15" || name == "cmdThisKeyboard" ||
        name == "txtKeyFile")
      continue;
    // isEnabled is also false when a parent is disabled, so this covers the group boxes and pages
    // around a control as well.
    EXPECT_TRUE(widget->isEnabled()) << name.toStdString();
    ++enabledWidgets;
  }
  // Without a lower bound the loop would pass on an empty or shortened collection.
  EXPECT_GT(enabledWidgets, 80);

  // The button stands on the General page, which is the current one, so it is hidden itself and
  // not just by its tab. The design table still requires it to exist with its caption.
  EXPECT_FALSE(Find(QStringLiteral("DownLanguage"))->isVisible());
  EXPECT_TRUE(Find<QRadioButton>(QStringLiteral("language(0)"))->isChecked());
  EXPECT_FALSE(Find<QRadioButton>(QStringLiteral("language(1)"))->isChecked());
  EXPECT_FALSE(Find<QRadioButton>(QStringLiteral("uxJisReadMode(0)"))->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(QStringLiteral("uxJisReadMode(1)"))->isChecked());
  EXPECT_TRUE(Find<QPlainTextEdit>(QStringLiteral("info"))->isReadOnly())
      << "the program's messages";
  EXPECT_TRUE(Find<QPlainTextEdit>(QStringLiteral("txtFirmware"))->isReadOnly());
  EXPECT_EQ(Find<QTabWidget>(QStringLiteral("uxTab"))->currentIndex(), 0);
  // The window has a current field from the start, before the operator has entered a box.
  EXPECT_EQ(window->CurrentField(), Find(QStringLiteral("package_prefix_01")));
}

TEST_F(ControlsTest, TabsAreGeneralIsoTracksAndJis2Tracks) {
  Open();
  const auto* tabs = Find<QTabWidget>(QStringLiteral("uxTab"));
  // The count stops the test before the texts are read. The indexes are those used in the tab
  // column of the design table, so moving a page means changing both.
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "General");
  EXPECT_EQ(tabs->tabText(1), "ISO Tracks");
  EXPECT_EQ(tabs->tabText(2), "JIS2 Tracks");
}

// The order counts as much as the words, since the selection is checked by index: 2 is "Enable" in
// the mode lists, 0 is "TK1-TK2-JIS2" in the output order, which lists the six possible orders of
// three tracks.
TEST_F(ControlsTest, ModeListsHoldTheirEntriesInListOrder) {
  Open();
  const auto items = [this](const char* name) {
    const auto* list = Find<QComboBox>(QString::fromLatin1(name));
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
  };
  const QStringList decodeModes = {"Disable", "Required", "Enable"};
  for (const char* name : {"tk1_mode", "tk2_mode", "jis2_mode"}) {
    EXPECT_EQ(items(name), decodeModes) << name;
    EXPECT_EQ(Find<QComboBox>(QString::fromLatin1(name))->currentIndex(), 2) << name;
  }
  EXPECT_EQ(items("output_order"), QStringList({"TK1-TK2-JIS2", "TK1-JIS2-TK2", "TK2-TK1-JIS2",
                                                "TK2-JIS2-TK1", "JIS2-TK1-TK2", "JIS2-TK2-TK1"}));
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("output_order"))->currentIndex(), 0);

  // Only the JIS2 mode can be typed into.
  EXPECT_TRUE(Find<QComboBox>(QStringLiteral("jis2_mode"))->isEditable());
  for (const char* name : {"tk1_mode", "tk2_mode", "output_order"}) {
    EXPECT_FALSE(Find<QComboBox>(QString::fromLatin1(name))->isEditable()) << name;
  }
}

TEST_F(ControlsTest, SettingTextsKeepAtMostThirtyOneCharacters) {
  Open();
  // Ten digits, 26 small letters and four capitals make 40 characters. The first 31 end at "u", so
  // a limit that is off by one shows in the comparison.
  const QString forty = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
  for (const char* name : kSettingTexts) {
    SCOPED_TRACE(name);
    auto* box = Find<QPlainTextEdit>(QString::fromLatin1(name));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    box->setPlainText(forty);
    EXPECT_EQ(box->toPlainText(), forty.left(31));

    // Typing into a full box at its start changes nothing: the keystroke does not fit.
    QTextCursor start = box->textCursor();
    // textCursor returns a copy; moving it does nothing to the box until setTextCursor hands it
    // back.
    start.setPosition(0);
    box->setTextCursor(start);
    box->insertPlainText(QStringLiteral("#"));
    EXPECT_EQ(box->toPlainText(), forty.left(31));

    // A paste into a box with room keeps what fits of it.
    box->setPlainText(QStringLiteral("<CR>"));
    QTextCursor end = box->textCursor();
    end.movePosition(QTextCursor::End);
    box->setTextCursor(end);
    // "<CR>" counts as the four characters it is written with, which leaves 31 - 4 = 27 places.
    // The pasted text is cut after "q" and not refused as a whole.
    box->insertPlainText(forty);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("<CR>") + forty.left(27));
  }
}

TEST_F(ControlsTest, SentinelBoxesHoldOneCentredCharacter) {
  Open();
  for (const char* name : {"tk1_ss", "tk1_es", "tk2_ss", "tk2_es", "uxJisSS", "uxJisES"}) {
    auto* box = Find<QLineEdit>(QString::fromLatin1(name));
    EXPECT_EQ(box->maxLength(), 1) << name;
    // alignment returns a set of flags with a vertical part as well, so the horizontal flag is
    // tested by itself.
    EXPECT_TRUE(box->alignment() & Qt::AlignHCenter) << name;
  }
  // The start code has no limit of its own.
  auto* start = Find<QLineEdit>(QStringLiteral("uxJisStart"));
  // QLineEdit cuts a longer text in setText to its maximum length, so 40 characters coming back
  // show that no smaller limit was set.
  start->setText(QString(40, QLatin1Char('7')));
  EXPECT_EQ(start->text().size(), 40);
}

TEST_F(ControlsTest, CaptionEndsInTheVersion) {
  Open();
  // The whole caption is compared, so a new version number has to be entered here too.
  EXPECT_EQ(window->windowTitle(), "DezUdudur Card Reader Configuration Utility V1.0R1");
}

// Null and a path are different cases: a null in stored skips the write, and a null in expected
// has the path built at run time, because the program folder is not known when the table is
// written.
struct KeyFileCase {
  const char* description;
  const char* stored;    // null: nothing stored
  const char* expected;  // null: the program folder followed by "germany.key", in native form
};

TEST_F(ControlsTest, KeyFileComesFromTheStoreOrDefaultsToTheProgramFolder) {
  // The order matters: the store is not emptied between the rounds, so the case with nothing
  // stored has to come first.
  const KeyFileCase cases[] = {
      {"nothing stored", nullptr, nullptr},
      {"a stored path", "/home/operator/layouts/french.key", "/home/operator/layouts/french.key"},
  };
  for (const KeyFileCase& c : cases) {
    SCOPED_TRACE(c.description);
    if (c.stored) {
      ASSERT_TRUE(store->Write("KeyCode", "File", c.stored));
    }
    // A window is opened in each round, after the write, because the test is about the path a
    // starting window takes from the store.
    Open();
    const QString expected = c.expected
                                 ? QString::fromUtf8(c.expected)
                                 : QDir::toNativeSeparators(ProgramFolder() + "/germany.key");
    EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), expected);
  }
}

// Designed twips at the screen's logical resolution.
int Px(int twips, int dpi) {
  // A twip is 1/1440 inch. At 96 dpi the window width of 10290 gives 686 pixels; at 120 dpi a
  // height of 375 gives 31.25, rounded to 31. Dividing by a double keeps the fraction for qRound.
  return qRound(twips * dpi / 1440.0);
}

TEST_F(ControlsTest, SizesAndPlacesFollowTheDesignAtTheScreensResolution) {
  Open();
  const int dx = window->logicalDpiX();
  const int dy = window->logicalDpiY();
  // Left, top, width and height are each rounded by themselves, horizontal values with dx and
  // vertical ones with dy. Scaling the right edge instead of the width could differ by a pixel.
  const auto rect = [&](int left, int top, int width, int height) {
    return QRect(Px(left, dx), Px(top, dy), Px(width, dx), Px(height, dy));
  };
  EXPECT_EQ(window->size(), QSize(Px(10290, dx), Px(7080, dy)));
  EXPECT_EQ(Find(QStringLiteral("uxTab"))->geometry(), rect(120, 120, 9975, 4815));
  EXPECT_EQ(Find(QStringLiteral("info"))->geometry(), rect(1200, 5160, 9015, 735));
  EXPECT_EQ(Find(QStringLiteral("txtFirmware"))->geometry(), rect(1200, 6000, 7155, 375));
  EXPECT_EQ(Find(QStringLiteral("cmdSwipeTest"))->geometry(), rect(8475, 6000, 1740, 375));

  // Starting at -1 lets the first button stand at 0. QRect::right is left + width - 1, the last
  // pixel inside, so a greater left means that the buttons do not overlap and stand in the order
  // of the list.
  int previousRight = -1;
  for (const char* name : {"Command14", "uxRestoreMsrSettings", "uxOpenSettingFile",
                           "uxSaveSettings", "Command_card", "CmdASCIITable", "Command13"}) {
    const QRect place = Find(QString::fromLatin1(name))->geometry();
    EXPECT_EQ(place.size(), QSize(Px(1335, dx), Px(495, dy))) << name;
    EXPECT_EQ(place.top(), Px(6480, dy)) << name;
    EXPECT_GT(place.left(), previousRight) << name;
    previousRight = place.right();
  }
  EXPECT_LE(previousRight, window->width());

  for (const char* name : kSettingTexts) {
    EXPECT_EQ(Find(QString::fromLatin1(name))->size(), QSize(Px(2535, dx), Px(615, dy))) << name;
  }
  for (const char* name : {"tk1_ss", "tk1_es", "tk1_sc", "tk1_len", "tk2_ss", "tk2_es", "tk2_sc",
                           "tk2_len", "uxJisSS", "uxJisES", "uxJisSC", "uxJisLen"}) {
    EXPECT_EQ(Find(QString::fromLatin1(name))->size(), QSize(Px(735, dx), Px(375, dy))) << name;
  }
}

TEST_F(ControlsTest, EveryControlLiesInsideItsParent) {
  Open();
  for (QObject* control : window->Controls()) {
    const auto* widget = qobject_cast<QWidget*>(control);
    // The window itself has no parent and is skipped. The null test must come first, since the
    // second one uses the pointer.
    if (!widget || !widget->parentWidget())
      continue;
    // rect starts at 0,0 and geometry is given in the parent's coordinates, so the two can be
    // compared directly. A control may touch the edge of its parent but not pass it.
    const QRect room = widget->parentWidget()->rect();
    EXPECT_TRUE(room.contains(widget->geometry())) << widget->objectName().toStdString();
  }
}

TEST_F(ControlsTest, WindowOpensInTheCentreOfTheScreen) {
  Open();
  const QRect screen = window->screen()->availableGeometry();
  // The frame counts with its title bar, and the screen without the space kept for panels. Centres
  // are whole pixels, so up to two pixels of horizontal and vertical difference together are
  // allowed for rounding.
  const QPoint offset = window->frameGeometry().center() - screen.center();
  EXPECT_LE(offset.manhattanLength(), 2);
}

TEST_F(ControlsTest, PaneAndFirmwareAreLightGreyAndTheStartCharacterBlackOnWhite) {
  Open();
  const QColor grey(0xE0, 0xE0, 0xE0);
  EXPECT_EQ(Find(QStringLiteral("info"))->palette().color(QPalette::Base), grey);
  EXPECT_EQ(Find(QStringLiteral("txtFirmware"))->palette().color(QPalette::Base), grey);
  const QPalette startChar = Find(QStringLiteral("uxJisSC"))->palette();
  EXPECT_EQ(startChar.color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(startChar.color(QPalette::Text), QColor(Qt::black));
  const QPalette keyFile = Find(QStringLiteral("txtKeyFile"))->palette();
  // No fixed colour here: the box has to match the button colour of its own palette, whatever the
  // desktop's theme makes of it.
  EXPECT_EQ(keyFile.color(QPalette::Base), keyFile.color(QPalette::Button));
}

TEST_F(ControlsTest, LabelledControlsUseTheDefaultFontWhereDesignedSo) {
  Open();
  const QFont standard = QApplication::font();
  for (const char* name : {"CmdASCIITable", "Label4", "txtKeyFile"}) {
    const QFont font = Find(QString::fromLatin1(name))->font();
    EXPECT_EQ(font.family(), standard.family()) << name;
    EXPECT_DOUBLE_EQ(font.pointSizeF(), standard.pointSizeF()) << name;
  }
  for (const char* name : {"Command14", "Label13", "info", "tk1_ss", "Label15"}) {
    // pointSizeF gives -1 for a font sized in pixels, so these fonts must be set in points. 9.75
    // has an exact binary value.
    EXPECT_DOUBLE_EQ(Find(QString::fromLatin1(name))->font().pointSizeF(), 9.75) << name;
  }
}

}  // namespace
}  // namespace krv::test
