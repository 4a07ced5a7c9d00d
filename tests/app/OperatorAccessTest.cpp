// SPDX-License-Identifier: GPL-3.0-or-later
// What every operator needs beyond the mouse and a large screen: names a screen reader can speak,
// a Tab order that follows the window's reading order, Enter on a focused button, and a window
// and dialogs that stay on a small or highly scaled screen.
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <map>
#include <set>

#include "app/QtPrompter.h"
#include "app/dialogs/AsciiTableDialog.h"
#include "app/dialogs/ChangePasswordDialog.h"
#include "app/dialogs/ReadModePasswordDialog.h"
#include "app/dialogs/SwipeTestDialog.h"
#include "jis2lock/Jis2PasswordStore.h"
#include "tests/app/AppFixture.h"
#include "tests/jis2lock/Jis2TestSupport.h"

namespace krv::test {
namespace {

bool IsOperable(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::PageTab:
      return true;
    default:
      return false;
  }
}

// The line edit inside an editable list is part of the list, not a control of its own.
bool IsPartOfAList(const QWidget* widget) {
  return qobject_cast<const QComboBox*>(widget->parentWidget()) != nullptr;
}

// The operable controls shown under `widget`, by the name a screen reader gives them; the
// unnamed ones under "". A list's name is its accessible name: on Linux the toolkit speaks its
// current value as the name and takes the label from the buddy relation instead.
std::multimap<QString, QString> SpokenNames(QWidget* root) {
  std::multimap<QString, QString> names;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (!widget->isVisible() || IsPartOfAList(widget))
      continue;
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    if (!control || !IsOperable(control->role()))
      continue;
    const QString name = control->role() == QAccessible::ComboBox
                             ? widget->accessibleName()
                             : control->text(QAccessible::Name);
    names.emplace(name.trimmed(), widget->objectName());
  }
  return names;
}

void ExpectEveryControlNamedOnce(QWidget* root, const std::string& where) {
  SCOPED_TRACE(where);
  const std::multimap<QString, QString> names = SpokenNames(root);
  ASSERT_FALSE(names.empty());
  for (auto it = names.begin(); it != names.end(); it = names.upper_bound(it->first)) {
    EXPECT_FALSE(it->first.isEmpty()) << "no name for " << it->second.toStdString();
    EXPECT_EQ(names.count(it->first), 1u)
        << "\"" << it->first.toStdString() << "\" names " << names.count(it->first) << " controls";
  }
}

class OperatorAccessTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    host.addReader();
    StartUp();
  }
  QTabWidget* Tabs() const { return Find<QTabWidget>(QStringLiteral("uxTab")); }
  // The controls Tab reaches from the tab bar, in turn, until it comes back.
  std::vector<QString> TabChain() const {
    std::vector<QString> chain;
    QWidget* start = Tabs()->tabBar();
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
          w->window() == window.get() && !IsPartOfAList(w) && w != Tabs())
        chain.push_back(w->objectName());
      if (chain.size() > 200)
        break;
    }
    return chain;
  }
};

TEST_F(OperatorAccessTest, EveryControlOfEachTabHasANameOfItsOwn) {
  for (int tab = 0; tab < Tabs()->count(); ++tab) {
    Tabs()->setCurrentIndex(tab);
    ExpectEveryControlNamedOnce(Tabs()->currentWidget(),
                                "tab " + Tabs()->tabText(tab).toStdString());
  }
  ExpectEveryControlNamedOnce(window.get(), "outside the tabs, General shown");
  const auto spoken = [this](const char* name) {
    return QAccessible::queryAccessibleInterface(Find(QString::fromLatin1(name)))
        ->text(QAccessible::Name);
  };
  EXPECT_EQ(spoken("tk1_prefix_01"), QStringLiteral("ISO Tracks, Track 1: Prefix"));
  EXPECT_EQ(Find(QStringLiteral("tk1_mode"))->accessibleName(),
            QStringLiteral("General, Decode Mode: Track 1"));
  EXPECT_EQ(Find<QLabel>(QStringLiteral("Label15"))->buddy(), Find(QStringLiteral("tk1_mode")));
  EXPECT_EQ(spoken("info"), QStringLiteral("Message"));
  EXPECT_EQ(spoken("txtFirmware"), QStringLiteral("Firmware"));
  // The editable list's text box is where a screen reader lands; it speaks the list's name.
  const auto* jis2 = Find<QComboBox>(QStringLiteral("jis2_mode"));
  ASSERT_NE(jis2->lineEdit(), nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(jis2->lineEdit())->text(QAccessible::Name),
            jis2->accessibleName());
  EXPECT_FALSE(jis2->accessibleName().isEmpty());
}

TEST_F(OperatorAccessTest, EachDialogNamesEveryControl) {
  AsciiTableDialog table(window.get());
  table.show();
  ExpectEveryControlNamedOnce(&table, "ASCII Table");
  ScriptedPrompter dialogPrompter;
  MemoryPasswordEntry entry;
  const BuiltInPasswords builtIns = TestBuiltIns();
  Jis2PasswordStore passwords(entry, builtIns, dialogPrompter);
  ScriptedJis2Dialogs dialogs(dialogPrompter);
  ReadModePasswordDialog password(passwords, dialogPrompter, dialogs, window.get());
  password.show();
  ExpectEveryControlNamedOnce(&password, "read-mode password");
  ChangePasswordDialog change(window.get());
  change.show();
  ExpectEveryControlNamedOnce(&change, "change password");
  QString expected;
  SwipeTestDialog swipe(SwipeTestCase{}, expected, window.get());
  swipe.SetSimulatedSwipe([] { return SwipeTestDialog::SimulatedSwipe{}; });
  swipe.show();
  ExpectEveryControlNamedOnce(&swipe, "swipe test");
}

TEST_F(OperatorAccessTest, TabFollowsTheReadingOrder) {
  const std::vector<QString> general = {"package_prefix_01",
                                        "package_suffix_01",
                                        "language(0)",
                                        "language(1)",
                                        "txtOKPrefix_01",
                                        "txtFailedPrefix_01",
                                        "tk1_mode",
                                        "output_order",
                                        "tk2_mode",
                                        "jis2_mode",
                                        "info",
                                        "txtFirmware",
                                        "cmdSwipeTest",
                                        "Command14",
                                        "uxRestoreMsrSettings",
                                        "uxOpenSettingFile",
                                        "uxSaveSettings",
                                        "Command_card",
                                        "CmdASCIITable",
                                        "Command13"};
  EXPECT_EQ(TabChain(), general);
  Tabs()->setCurrentIndex(2);
  const std::vector<QString> jis2 = TabChain();
  const auto at = [&](const char* name) {
    return std::find(jis2.begin(), jis2.end(), QString::fromLatin1(name)) - jis2.begin();
  };
  EXPECT_LT(at("uxJisPrefix"), at("uxJisSS"));
  EXPECT_LT(at("uxJisStart"), at("uxJisChangeMode")) << "the start code before its change";
  EXPECT_LT(at("uxJisChangeMode"), at("info"));
}

// The ISO and JIS2 tabs are built when first shown; from that first visit on, Tab goes through the
// tab's own controls before the panes and the command buttons, as on every later visit.
TEST_F(OperatorAccessTest, TabFollowsTheReadingOrderFromATabsFirstVisit) {
  // A window whose start-up has not connected: connecting builds every tab at once.
  window.reset();
  Open();
  std::vector<QString> firstVisit[3];
  for (int tab = 1; tab < Tabs()->count(); ++tab) {
    Tabs()->setCurrentIndex(tab);
    firstVisit[tab] = TabChain();
  }
  for (int tab = 1; tab < Tabs()->count(); ++tab) {
    SCOPED_TRACE(Tabs()->tabText(tab).toStdString());
    Tabs()->setCurrentIndex(0);
    Tabs()->setCurrentIndex(tab);
    EXPECT_EQ(firstVisit[tab], TabChain());
    const auto info = std::find(firstVisit[tab].begin(), firstVisit[tab].end(), "info");
    ASSERT_NE(info, firstVisit[tab].end());
    // Everything before the panes is the tab's own.
    for (auto it = firstVisit[tab].begin(); it != info; ++it) {
      EXPECT_TRUE(Tabs()->widget(tab)->isAncestorOf(Find(*it))) << it->toStdString();
    }
    // And none of the tab's own after them.
    for (auto it = info; it != firstVisit[tab].end(); ++it) {
      EXPECT_FALSE(Tabs()->widget(tab)->isAncestorOf(Find(*it))) << it->toStdString();
    }
  }
}

TEST_F(OperatorAccessTest, EnterPressesTheFocusedButton) {
  auto* restore = Find<QPushButton>(QStringLiteral("uxRestoreMsrSettings"));
  int clicks = 0;
  QObject::connect(restore, &QPushButton::clicked, [&] { ++clicks; });
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(restore, &press);
  }
  EXPECT_EQ(clicks, 2);
}

// Run by CTest on a 1280x800 screen at the scales 1, 1.25, 1.5 and 2.
TEST_F(OperatorAccessTest, WindowAndDialogsStayOnTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  SCOPED_TRACE(testing::Message() << "screen " << area.width() << "x" << area.height()
                                  << " at scale " << qgetenv("QT_SCALE_FACTOR").toStdString());
  const auto onScreen = [&](QWidget* w) {
    const QRect place(w->mapToGlobal(QPoint(0, 0)), w->size());
    return area.contains(place);
  };
  EXPECT_TRUE(area.contains(window->frameGeometry()));
  for (int tab = 0; tab < Tabs()->count(); ++tab) {
    Tabs()->setCurrentIndex(tab);
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (w->isVisible()) {
        EXPECT_TRUE(onScreen(w)) << w->objectName().toStdString() << " on tab " << tab;
      }
    }
  }
  if (area.width() >= 1280 && area.height() >= 800) {
    EXPECT_EQ(window->size(), QSize(686, 472)) << "the designed size where it fits";
  }

  AsciiTableDialog table(window.get());
  ChangePasswordDialog change(window.get());
  for (QDialog* dialog : std::initializer_list<QDialog*>{&table, &change}) {
    dialog->show();
    EXPECT_LE(dialog->frameGeometry().width(), area.width()) << dialog->objectName().toStdString();
    EXPECT_LE(dialog->frameGeometry().height(), area.height())
        << dialog->objectName().toStdString();
    EXPECT_GE(dialog->width(), dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()))
        << "the title is not cut";
  }

  // Qt's own file dialogs, as Open, Save and "Select..." show them: every control on the screen.
  QtPrompter qtPrompter(window.get());
  const Prompter::FileDialog request{"Open", temp.path().toStdString(), "(*.map)|*.map|(*.*)|*.*",
                                     ""};
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "Save" : "Open");
    bool seen = false;
    QTimer watcher;
    watcher.setInterval(10);
    int turns = 0;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) {
        if (++turns > 500)
          watcher.stop();
        return;
      }
      watcher.stop();
      seen = true;
      EXPECT_LE(dialog->frameGeometry().width(), area.width());
      EXPECT_LE(dialog->frameGeometry().height(), area.height());
      for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (w->isVisible() && w->isWindow() == false) {
          EXPECT_TRUE(area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
              << w->objectName().toStdString() << " of the file dialog";
        }
      }
      dialog->reject();
    });
    watcher.start();
    if (save)
      qtPrompter.SaveFileDialog(request);
    else
      qtPrompter.OpenFileDialog(request);
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace krv::test
