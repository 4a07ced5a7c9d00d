// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "files/FileBytes.h"
#include "settings/KeyMapTable.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

// Update, Restore and the layout controls, clicked as the operator would, with the reader
// connected at start-up.
class ReaderCommandsTest : public AppTest {
 protected:
  // Starts the window with the reader already attached, behind one unrelated device it has to pass
  // over. The log is cleared last, so the call counts in the tests leave out the exchanges of
  // start-up.
  void SetUp() override {
    AppTest::SetUp();
    host.addOtherDevices(1);
    host.addReader();
    StartUp();
    ASSERT_EQ(Text(QStringLiteral("info")), QStringLiteral("Device Found\n"));
    host.clearLog();
  }
  ReaderModel& reader() { return *host.reader(); }
  // Sets the text through the window's own SetControlText, with no key events. The lookup is by
  // QObject because the names belong to different kinds of controls.
  void Type(const char* name, const QString& text) {
    MainWindow::SetControlText(Find<QObject>(QString::fromLatin1(name)), text);
  }
  // Returns the path of the finished file, which is closed on return. The check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  QString WriteLayoutFile(const QString& name, const QByteArray& content) {
    const QString path = temp.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  // Builds a layout file that gives every character the same pair. LayoutLines(2, 1) yields "c0 =
  // 1, 9" and then "no marker"; the default of -1 matches no line, so all of them are valid.
  static QByteArray LayoutLines(int count, int badLine = -1) {
    QByteArray text;
    for (int k = 0; k < count; ++k) {
      text += k == badLine ? QByteArray("no marker") : "c" + QByteArray::number(k) + " = 1, 9";
      text += "\r\n";
    }
    return text;
  }
};

// The line under "finished the Updated." when the reader, read back, holds what it was sent.
const QString kHoldsEverySetting = QStringLiteral(
    "Read back: the reader holds every setting it was sent (its layout table cannot be read "
    "back).\n");

TEST_F(ReaderCommandsTest, UpdateWritesLayoutStringsAndRecordThenRestoreReadsThemBack) {
  Type("tk1_prefix_01", QStringLiteral("T1P"));
  Type("uxJisErrorMessage", QStringLiteral("JIS<SP>ERR"));
  // The leading zero is deliberate: the box is read as decimal, so the record must hold 40 and not
  // the octal value 32, and Restore shows it as "40".
  Type("tk2_len", QStringLiteral("040"));
  Find<QComboBox>(QStringLiteral("output_order"))->setCurrentIndex(5);
  Click(QStringLiteral("Command_card"));

  EXPECT_EQ(Text(QStringLiteral("info")),
            QStringLiteral("finished the Updated.\n") + kHoldsEverySetting);
  // Update's reports go out as they always did (the layout, strings 0 to 12, the record); the
  // reads of the read-back follow them.
  std::vector<int> commands;
  // Byte 1 of a report is its command. The list keeps the order of sending, which is what is
  // compared below.
  for (const HidCallRecord& call : host.calls(HidCall::SetFeature))
    commands.push_back(call.report[1]);
  // An ASSERT, since the comparison below reads the first 18 entries. They are 4 layout blocks, 13
  // strings and 1 record; anything beyond belongs to the read-back.
  ASSERT_GT(commands.size(), 18u);
  std::vector<int> update(4, 0x30);
  update.insert(update.end(), 13, 0x40);
  update.push_back(0x50);
  EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + 18), update);
  // Reading back must not write again, so none of the three writing commands may turn up after the
  // first 18.
  for (std::size_t k = 18; k < commands.size(); ++k)
    EXPECT_TRUE(commands[k] != 0x30 && commands[k] != 0x40 && commands[k] != 0x50) << commands[k];
  EXPECT_EQ(reader().keyLayout, BuiltInEnglishKeyTable());
  EXPECT_EQ(reader().strings[2], "T1P");
  EXPECT_EQ(reader().strings[1], "\r\n");
  EXPECT_EQ(reader().record[13], 40);
  EXPECT_EQ(reader().record[9], 5);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

  // Empties the boxes first. Otherwise the values typed above would still be in them, and the
  // checks would pass even if Restore filled in nothing.
  window->ClearSettingFields();
  // Update sends strings 0 to 12 only, so string 13 is set in the reader directly. The explicit
  // length of 3 keeps the leading zero byte, which selects uxJisReadMode(0); the "AB" after it
  // goes to uxJisStart.
  reader().strings[13] = std::string(
      "\0"
      "AB",
      3);
  Click(QStringLiteral("uxRestoreMsrSettings"));
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finished the Restore.\n"));
  EXPECT_EQ(Text(QStringLiteral("tk1_prefix_01")), QStringLiteral("T1P"));
  EXPECT_EQ(Text(QStringLiteral("package_suffix_01")), QStringLiteral("<CR>"));
  EXPECT_EQ(Text(QStringLiteral("uxJisErrorMessage")), QStringLiteral("JIS<SP>ERR"));
  EXPECT_EQ(Text(QStringLiteral("tk2_len")), QStringLiteral("40"));
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("output_order"))->currentIndex(), 5);
  EXPECT_TRUE(Find<QRadioButton>(QStringLiteral("uxJisReadMode(0)"))->isChecked());
  EXPECT_EQ(Text(QStringLiteral("uxJisStart")), QStringLiteral("AB"));
}

TEST_F(ReaderCommandsTest, UpdateWithABoxThatCannotBeConvertedSendsNothingAndNamesIt) {
  Type("tk1_len", QStringLiteral("abc"));
  // Puts a success line in the pane by hand, so that the check below shows it being removed and
  // not merely absent.
  window->ShowMessage(true, QStringLiteral("finished the Updated.\r\n"));
  Click(QStringLiteral("Command_card"));
  EXPECT_EQ(Text(QStringLiteral("info")), QString()) << "no earlier success stays in view";
  // Not one report went out, although only the length of track 1 is wrong. The whole form has to
  // convert before the first report is sent, so the reader never gets part of it.
  EXPECT_EQ(host.count(HidCall::SetFeature), 0u);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text,
            "Nothing was sent to the reader: \"ISO Tracks, Track1: Len\" holds \"abc\", which is "
            "no whole number from 0 to 255. Correct it, then click Update again.");
  EXPECT_EQ(prompter.asked[0].caption, "USB");
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ReaderCommandsTest, TypingOverTheJis2ListLeavesNoSelectionAndNothingIsSent) {
  QComboBox* jis2 = Find<QComboBox>(QStringLiteral("jis2_mode"));
  // Selecting everything and inserting replaces the text as typing over it would. The list then
  // shows a text that belongs to no entry.
  jis2->lineEdit()->selectAll();
  jis2->lineEdit()->insert(QStringLiteral("typed"));
  EXPECT_EQ(jis2->currentIndex(), -1);
  EXPECT_EQ(jis2->currentText(), QStringLiteral("typed"));
  Click(QStringLiteral("Command_card"));
  // The record carries the position of a list entry, as 5 did for output_order above. An index of
  // -1 has no such value, so Update stops before sending.
  EXPECT_EQ(host.count(HidCall::SetFeature), 0u) << "no record without a chosen entry";
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_NE(prompter.asked[0].text.find("\"General, Decode Mode: JIS2\" has no choice selected"),
            std::string::npos);
}

TEST_F(ReaderCommandsTest, UpdateThatDoesNotReachTheReaderSaysSo) {
  // The reader was found at start-up and goes away only now, so the failure appears while sending
  // and not while searching.
  host.unplug();
  window->ShowMessage(true, QStringLiteral("finished the Updated.\r\n"));
  Click(QStringLiteral("Command_card"));
  EXPECT_EQ(Text(QStringLiteral("info")), QString());
  ASSERT_EQ(prompter.asked.size(), 1u);
  // rfind with position 0 can match only at the very start, so a result of 0 means that the box
  // begins with this text. What follows it is left open.
  EXPECT_EQ(prompter.asked[0].text.rfind("Not every setting reached the reader: the keyboard "
                                         "layout, the strings and the record did not.",
                                         0),
            0u);
  EXPECT_EQ(prompter.asked[0].caption, "USB");
}

// Whichever exchange of Restore fails, the window keeps what the operator had, says why, and the
// next Restore searches for the reader again and fills the window.
TEST_F(ReaderCommandsTest, RestoreThatFailsAnywhereLeavesTheWindowAsItWas) {
  struct Case {
    HidCall call;
    unsigned nth;
  };
  // Seventeen cases in all: the first two SetFeature calls and the first fifteen GetFeature calls,
  // each failing in its own run. A Restore that made fewer calls would succeed in the last cases
  // and fail the checks.
  std::vector<Case> cases = {{HidCall::SetFeature, 1}, {HidCall::SetFeature, 2}};
  for (unsigned k = 1; k <= 15; ++k) cases.push_back({HidCall::GetFeature, k});
  reader().strings[2] = "from the reader";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.call == HidCall::SetFeature ? "set " : "get ") << c.nth);
    Type("package_prefix_01", QStringLiteral("typed"));
    Type("tk1_prefix_01", QStringLiteral("mine"));
    Find<QComboBox>(QStringLiteral("tk2_mode"))->setCurrentIndex(1);
    window->ShowMessage(true, QStringLiteral("finished the Restore.\r\n"));
    // Taken after the three changes above and just before the click. Comparing the whole form also
    // catches a field that a half-finished Restore had already filled in.
    const SettingsForm before = window->ReadSettingsForm();
    prompter.asked.clear();
    host.clearLog();
    // The count starts here, not at start-up, so the number is the position of the call within
    // this one Restore.
    host.failNth(c.call, c.nth);
    Click(QStringLiteral("uxRestoreMsrSettings"));
    EXPECT_EQ(window->ReadSettingsForm(), before);
    EXPECT_EQ(Text(QStringLiteral("info")), QString());
    ASSERT_FALSE(prompter.asked.empty());
    // Only the last box is checked, because other boxes may come before it.
    EXPECT_EQ(prompter.asked.back().text.rfind("The reader's settings could not be read", 0), 0u);
    EXPECT_EQ(prompter.asked.back().caption, "USB");

    host.clearLog();
    Click(QStringLiteral("uxRestoreMsrSettings"));
    // The failed attempt must have given up its connection. A Restore that went on using the old
    // one would not list the interfaces again.
    EXPECT_EQ(host.count(HidCall::ListInterfaces), 1u) << "searched again";
    EXPECT_EQ(Text(QStringLiteral("tk1_prefix_01")), QStringLiteral("from the reader"));
    // The reader's string is empty here, so "typed" has to go. A successful Restore replaces the
    // operator's text even where the reader holds nothing.
    EXPECT_EQ(Text(QStringLiteral("package_prefix_01")), QString());
    EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finished the Restore.\n"));
  }
}

TEST_F(ReaderCommandsTest, RestoreOfARecordWithAnUnknownChoiceLeavesTheWindowAsItWas) {
  // Two bytes of the record are changed, but the box opens with the one for Track 1, the 7 in
  // record[0].
  reader().record[3] = 3;
  reader().record[0] = 7;
  Type("tk1_len", QStringLiteral("12"));
  const SettingsForm before = window->ReadSettingsForm();
  Click(QStringLiteral("uxRestoreMsrSettings"));
  // The "12" typed above survives. The record is checked as a whole before any control is touched,
  // so the window is never half filled.
  EXPECT_EQ(window->ReadSettingsForm(), before);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text.rfind("The reader's record holds 7 for \"General, Decode "
                                         "Mode: Track 1\", which is no choice of that list",
                                         0),
            0u);
}

TEST_F(ReaderCommandsTest, LanguageOptionsEnableTheFileControlsAndSendNothing) {
  Click(QStringLiteral("language(1)"));
  EXPECT_EQ(window->LanguageIndex(), 1);
  EXPECT_TRUE(OwnEnabled(Find(QStringLiteral("Command15"))));
  EXPECT_TRUE(OwnEnabled(Find(QStringLiteral("txtKeyFile"))));
  Click(QStringLiteral("language(0)"));
  EXPECT_EQ(window->LanguageIndex(), 0);
  EXPECT_FALSE(OwnEnabled(Find(QStringLiteral("Command15"))));
  EXPECT_FALSE(OwnEnabled(Find(QStringLiteral("txtKeyFile"))));
  // The log stays completely empty: switching the option does not even search for the reader. The
  // layout goes out with a later command.
  EXPECT_TRUE(host.log().empty());
}

// A screen reader checks an option with its Toggle action, which is no click: the option shown
// checked must still be the layout Update sends, with "Select..." usable for it.
TEST_F(ReaderCommandsTest, TheLayoutFollowsTheLanguageOptionCheckedThroughTheAccessibilityToggle) {
  // The file has more lines than needed: 128 are enough, fewer are an error, and the surplus
  // raises no box.
  const QString path = WriteLayoutFile(QStringLiteral("valid.key"), LayoutLines(200));
  prompter.fileAnswers = {path.toStdString()};
  Toggle(QStringLiteral("language(1)"));
  EXPECT_EQ(window->LanguageIndex(), 1);
  EXPECT_TRUE(OwnEnabled(Find(QStringLiteral("Command15"))));
  EXPECT_TRUE(OwnEnabled(Find(QStringLiteral("txtKeyFile"))));
  Click(QStringLiteral("Command15"));
  Click(QStringLiteral("Command_card"));
  // The table holds two bytes per character. 'A' is 65, so the line "c65 = 1, 9" lands in bytes
  // 130 and 131.
  EXPECT_EQ(reader().keyLayout[2 * 'A'], 1);
  EXPECT_EQ(reader().keyLayout[2 * 'A' + 1], 9);

  Toggle(QStringLiteral("language(0)"));
  EXPECT_TRUE(Find<QAbstractButton>(QStringLiteral("language(0)"))->isChecked());
  EXPECT_EQ(window->LanguageIndex(), 0);
  EXPECT_FALSE(OwnEnabled(Find(QStringLiteral("Command15"))));
  EXPECT_FALSE(OwnEnabled(Find(QStringLiteral("txtKeyFile"))));
  // The same button now has to send the built-in table, although the chosen file is still in its
  // box: the checked option decides, not the path.
  Click(QStringLiteral("Command_card"));
  EXPECT_EQ(reader().keyLayout, BuiltInEnglishKeyTable());
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(ReaderCommandsTest, SelectRemembersTheChosenFileAndCancelKeepsIt) {
  Click(QStringLiteral("language(1)"));
  const QString before = Text(QStringLiteral("txtKeyFile"));
  Click(QStringLiteral("Command15"));  // the script cancels
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), before);
  // A cancelled dialog also leaves the store alone: there is still no value at all, not an empty
  // one.
  EXPECT_EQ(store->Read("KeyCode", "File").text, std::nullopt);

  const QString chosen = temp.filePath(QStringLiteral("de.key"));
  // No file is created at this path. Selecting only takes the name; the content is read when the
  // layout is sent.
  prompter.fileAnswers = {chosen.toStdString()};
  Click(QStringLiteral("Command15"));
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), chosen);
  EXPECT_EQ(store->Read("KeyCode", "File").text, chosen.toStdString());
  // The cancelled dialog was recorded as well, so the one that was answered is entry 1.
  ASSERT_EQ(prompter.dialogs.size(), 2u);
  EXPECT_EQ(prompter.dialogs[1].dialog.title, "Open");
  EXPECT_EQ(prompter.dialogs[1].dialog.filter, "(*.key)|*.key|(*.*)|*.*");
  EXPECT_EQ(prompter.dialogs[1].dialog.initialFolder, ProgramFolder().toStdString());

  // The next run starts with it.
  window.reset();
  // The old window is gone, so the path can only come back through the store, where Select wrote
  // it.
  Open();
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), chosen);
}

// The file chosen is used all the same; the box names the store that could not keep it and why,
// so that the operator fixes that file rather than a settings file.
TEST_F(ReaderCommandsTest, SelectNamesTheStoreThatCannotRememberTheFileAndWhy) {
  // A directory at the store's path makes the write fail, and gives the reason the box has to
  // quote: "it is a folder".
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(store->Name())));
  Click(QStringLiteral("language(1)"));
  const QString chosen = temp.filePath(QStringLiteral("de.key"));
  prompter.fileAnswers = {chosen.toStdString()};
  Click(QStringLiteral("Command15"));
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), chosen);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text,
            "The layout file " + chosen.toStdString() +
                " is used now, but it could not be remembered for the next start in " +
                store->Name() + ". The file " + store->Name() +
                " cannot be written: it is a folder. Select the file again once that can be "
                "written.");
}

TEST_F(ReaderCommandsTest, UpdateWithOthersSendsTheLayoutFile) {
  const QString path = WriteLayoutFile(QStringLiteral("valid.key"), LayoutLines(200));
  prompter.fileAnswers = {path.toStdString()};
  Click(QStringLiteral("language(1)"));
  Click(QStringLiteral("Command15"));
  Click(QStringLiteral("Command_card"));
  EXPECT_TRUE(prompter.asked.empty());
  // Checks both bytes of each of the 128 characters. ASSERT stops at the first wrong one, so a bad
  // table does not print up to 256 failures.
  for (unsigned c = 0; c < 128; ++c) {
    ASSERT_EQ(reader().keyLayout[2 * c], 1);
    ASSERT_EQ(reader().keyLayout[2 * c + 1], 9);
  }
  // Every character on one key: the card data of both tracks is noted under the completion line.
  EXPECT_TRUE(Text(QStringLiteral("info"))
                  .startsWith(QStringLiteral("finished the Updated.\n") + kHoldsEverySetting +
                              QStringLiteral("Note: ")));
}

// A reader that keeps less than it was sent: the pane names each setting in the operator's words
// with both values, a list by its choice; Update itself stays a success.
TEST_F(ReaderCommandsTest, UpdateTellsEachSettingTheReaderDidNotKeep) {
  Type("package_prefix_01", QStringLiteral("ABC"));
  // Makes the reader report string 0, the package prefix, as two characters long. "ABC" is sent in
  // full and read back as "AB", which counts as one difference.
  reader().lengthOverride[0] = 2;
  Click(QStringLiteral("Command_card"));
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(Text(QStringLiteral("info")),
            QStringLiteral("finished the Updated.\n"
                           "Read back: the reader holds 1 setting other than it was sent (its "
                           "layout table cannot be read back). Update again; if a difference "
                           "stays, the reader cannot keep that value:\n"
                           "  General, Package: Prefix: sent \"ABC\", the reader holds \"AB\"\n"));
  reader().lengthOverride.clear();

  // A read that fails after the reports went out: the Update was done all the same.
  host.clearLog();
  // An Update sends 18 reports of its own (4 + 13 + 1), so the 19th is the first one of the
  // read-back. A smaller number would make the Update itself fail.
  host.failNth(HidCall::SetFeature, 19);
  Click(QStringLiteral("Command_card"));
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(Text(QStringLiteral("info")),
            QStringLiteral("finished the Updated.\n"
                           "Read back: what the reader holds now could not be read (reading its "
                           "strings failed); the settings were sent all the same. Restore shows "
                           "what it holds.\n"));
}

// The notes under the completion line: what the reader, now holding the layout, cannot type.
TEST_F(ReaderCommandsTest, UpdateNotesTheCharactersTheChosenLayoutCannotType) {
  QByteArray noAt;  // the English table, with no key for "@"
  const KeyMapTable english = BuiltInEnglishKeyTable();
  for (int k = 0; k < 128; ++k) {
    // '@' is 64, so its line becomes "c64= 0, 0", a pair that stands for no key. Every other line
    // repeats the English table, and '@' is the only difference between the two layouts.
    const bool at = k == '@';
    noAt += "c" + QByteArray::number(k) + "= " + QByteArray::number(at ? 0 : english[2 * k]) +
            ", " + QByteArray::number(at ? 0 : english[2 * k + 1]) + "\r\n";
  }
  const QString path = WriteLayoutFile(QStringLiteral("no-at.key"), noAt);
  const QString euroNote = QStringLiteral(
      "Note: \"€\" in \"General, Package: Prefix\" has no key in the chosen layout.\n");
  Type("package_prefix_01", QStringLiteral("€"));
  Click(QStringLiteral("Command_card"));
  EXPECT_EQ(Text(QStringLiteral("info")),
            QStringLiteral("finished the Updated.\n") + kHoldsEverySetting + euroNote);

  Click(QStringLiteral("language(1)"));
  // The path is set in the box without the file dialog. Update goes by what the box holds, so this
  // is enough to use the file.
  Type("txtKeyFile", path);
  Click(QStringLiteral("Command_card"));
  EXPECT_EQ(Text(QStringLiteral("info")),
            QStringLiteral("finished the Updated.\n") + kHoldsEverySetting + euroNote +
                QStringLiteral("Note: \"@\" in \"card data of Track 1\" has no key in the chosen "
                               "layout.\n"));

  // An Update that did not reach the reader shows its box and no notes.
  host.unplug();
  // The list of boxes is never cleared in this test, so the single entry below also shows that the
  // two Updates before were completed without a box.
  Click(QStringLiteral("Command_card"));
  EXPECT_EQ(Text(QStringLiteral("info")), QString());
  EXPECT_EQ(prompter.asked.size(), 1u);
}

// Out of the box: the German layout file shipped beside the program is the layout path, and
// "Others" with Update hands the reader the German table in its four layout blocks.
TEST_F(ReaderCommandsTest, OthersSendsTheShippedGermanLayoutOutOfTheBox) {
  // The separators are converted because the path is compared as text with the box, which shows it
  // in the platform's own form.
  const std::string shipped =
      QDir::toNativeSeparators(ProgramFolder() + QStringLiteral("/germany.key")).toStdString();
  const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(KRV_GERMAN_LAYOUT_FILE);
  ASSERT_TRUE(file.has_value()) << KRV_GERMAN_LAYOUT_FILE;
  std::string error;
  ASSERT_TRUE(ReplaceFileBytes(shipped, *file, error)) << error;
  window.reset();
  // The window is started afresh because the file was put beside the program only now, and the
  // default layout path is chosen at start-up.
  StartUp();
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")).toStdString(), shipped);

  // Must come after StartUp. The loop below collects every layout block in the log and expects
  // just those of one Update.
  host.clearLog();
  Click(QStringLiteral("language(1)"));
  Click(QStringLiteral("Command_card"));
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(Text(QStringLiteral("info")),
            QStringLiteral("finished the Updated.\n") + kHoldsEverySetting);

  std::vector<std::uint8_t> received;
  // Joins the table together again from the reports. Byte 2 is the block number and 128 bytes of
  // table follow from byte 3. Before each block is added, the size so far divided by 128 gives the
  // number expected next: 0, 1, 2, 3.
  for (const HidCallRecord& call : host.calls(HidCall::SetFeature)) {
    if (call.report[1] != 0x30)
      continue;
    EXPECT_EQ(call.report[2], received.size() / 128) << "blocks in order";
    received.insert(received.end(), call.report.begin() + 3, call.report.begin() + 3 + 128);
  }
  const KeyMapTable german = BuiltInOthersKeyTable();
  EXPECT_EQ(received, std::vector<std::uint8_t>(german.begin(), german.end()));
  // Four blocks of 128 bytes. It is an ASSERT because the two checks below read at fixed offsets:
  // '<' is 60, so its pair is at 120 in the first block, and '|' is 124, so its pair is at 248 in
  // the second.
  ASSERT_EQ(received.size(), 512u);
  // The keys beside left Shift, which a blank would stand for were the table wrong.
  EXPECT_EQ(std::vector<int>(received.begin() + 2 * '<', received.begin() + 2 * '<' + 2),
            (std::vector<int>{0, 0x64}));
  EXPECT_EQ(std::vector<int>(received.begin() + 2 * '|', received.begin() + 2 * '|' + 2),
            (std::vector<int>{6, 0x64}));
}

TEST_F(ReaderCommandsTest, LayoutFileErrorsAreShownAndAnInvalidLineSendsNoLayout) {
  const QString invalid = WriteLayoutFile(QStringLiteral("bad.key"), LayoutLines(128, 50));
  Click(QStringLiteral("language(1)"));
  Type("txtKeyFile", invalid);
  Click(QStringLiteral("Command_card"));
  // Two boxes in a fixed order: first the file's own error, then what Update did and did not
  // achieve in spite of it.
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_EQ(prompter.asked[0].text, "Invalid key code file: " + invalid.toStdString());
  EXPECT_EQ(prompter.asked[0].caption, "USB");
  EXPECT_EQ(prompter.asked[0].icon, MessageIcon::Exclamation);
  // The 13 strings and the record, without the 4 layout blocks. The count is exact, so it also
  // shows that no read-back followed an Update that was incomplete.
  EXPECT_EQ(host.count(HidCall::SetFeature), 13u + 1u);
  EXPECT_EQ(Text(QStringLiteral("info")), QString());
  EXPECT_EQ(prompter.asked[1].text.rfind("The keyboard layout was not sent: its file " +
                                             invalid.toStdString() +
                                             " could not be read. The strings and the record "
                                             "reached the reader.",
                                         0),
            0u);
  EXPECT_EQ(prompter.asked[1].text.find("plugged in"), std::string::npos)
      << "the reader took everything it was sent";

  // A file that ends early or is missing: its box names it, and no layout goes out.
  for (const QString& path : {WriteLayoutFile(QStringLiteral("short.key"), LayoutLines(100)),
                              temp.filePath(QStringLiteral("missing.key"))}) {
    SCOPED_TRACE(path.toStdString());
    // Both records are cleared for each file, because the counts and box positions below apply to
    // a single Update.
    host.clearLog();
    prompter.asked.clear();
    Type("txtKeyFile", path);
    Click(QStringLiteral("Command_card"));
    ASSERT_EQ(prompter.asked.size(), 2u);
    // The caption is a number that differs with the failure: "53" for the missing file and "62"
    // for the one with 100 lines instead of 128.
    EXPECT_EQ(prompter.asked[0].caption, path.endsWith("missing.key") ? "53" : "62");
    EXPECT_EQ(prompter.asked[0].icon, MessageIcon::None);
    EXPECT_NE(prompter.asked[0].text.find(path.toStdString()), std::string::npos);
    EXPECT_EQ(host.count(HidCall::SetFeature), 13u + 1u) << "no layout sent";
    // The 100 good lines of the short file must not leak into the table kept for "Others". It
    // changes only once a file has been read to its end.
    EXPECT_EQ(window->KeyLayoutTables().others, BuiltInOthersKeyTable());
  }
}

TEST_F(ReaderCommandsTest, CommandsAreHeldOffWhileALayoutFileIsRead) {
  const QString path = WriteLayoutFile(QStringLiteral("valid.key"), LayoutLines(128));
  Click(QStringLiteral("language(1)"));
  Type("txtKeyFile", path);
  // Clicks queued to arrive while the file is read line by line, events processed in between.
  int clicks = 0;
  // The timer is due at once but fires only when events are processed, and the next place for that
  // is inside the Click on DownLanguage below. Tying it to the window drops it if the window goes
  // first.
  QTimer::singleShot(0, window.get(), [&] {
    ++clicks;
    Click(QStringLiteral("uxRestoreMsrSettings"));
    Click(QStringLiteral("Command14"));
  });
  Click(QStringLiteral("DownLanguage"));
  // Without this check the zeros below would prove nothing, since they would also hold if the
  // timer had never fired.
  EXPECT_EQ(clicks, 1) << "the clicks came in during the read";
  EXPECT_EQ(host.count(HidCall::ListInterfaces), 0u) << "no connect ran";
  EXPECT_EQ(host.count(HidCall::GetFeature), 0u) << "no restore ran";
  // Just the four layout blocks: the download went through undisturbed, and neither held-off
  // command was made up for afterwards.
  EXPECT_EQ(host.count(HidCall::SetFeature), 4u);
}

}  // namespace
}  // namespace krv::test
