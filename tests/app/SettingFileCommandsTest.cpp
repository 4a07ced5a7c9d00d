// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "files/FileBytes.h"
#include "settings/SettingFile.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

// Drives the Open and Save setting-file buttons of a real main window and checks what reaches the
// controls, the message boxes and the disk. A test starts the window with Open(), queues the file
// dialog's answer in prompter.fileAnswers and a message box's in prompter.answers, clicks, and
// then reads back the info text, the form, prompter.asked or the file. Answers have to be queued
// before the click that uses them. The start-up tests instead prepare the default setting file and
// prompter.whileShown before Open(), because the load and its message box happen inside that call.
class SettingFileCommandsTest : public AppTest {
 protected:
  // Only builds a name inside the test's temporary folder. Nothing is created there, so absent.map
  // and no-such-folder/x.map stay missing until a test writes them.
  std::string PathOf(const char* name) const {
    return temp.filePath(QString::fromLatin1(name)).toStdString();
  }
  static std::string Content(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
  }
  // Replaces whatever the file held, so a loop can reuse one name. ASSERT_TRUE leaves only this
  // helper: after a failed write the calling test is marked as failed but still runs on.
  void Put(const std::string& path, const std::string& content) {
    std::string error;
    ASSERT_TRUE(
        ReplaceFileBytes(path, std::vector<std::uint8_t>(content.begin(), content.end()), error));
  }
  // Hands over the whole text in one call instead of sending keys, so a value such as "A\nB" can
  // get into a field where pressing Enter would insert the token <CR>.
  void Type(const char* name, const QString& text) {
    MainWindow::SetControlText(Find<QObject>(QString::fromLatin1(name)), text);
  }
};

TEST_F(SettingFileCommandsTest, OpenAppliesTheFileAndCancelChangesNothing) {
  Open();
  Type("tk1_prefix_01", QStringLiteral("kept"));
  // No answer is queued yet, and the dialog then counts as cancelled.
  Click(QStringLiteral("uxOpenSettingFile"));
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("Cancel the Open.\n"));
  EXPECT_EQ(Text(QStringLiteral("tk1_prefix_01")), QStringLiteral("kept"));
  // Fatal on purpose: the checks below index dialogs[0], which must exist.
  ASSERT_EQ(prompter.dialogs.size(), 1u);
  EXPECT_EQ(prompter.dialogs[0].dialog.filter, "(*.MAP)|*.map|(*.*)|*.*");
  EXPECT_EQ(prompter.dialogs[0].dialog.initialFolder, ProgramFolder().toStdString());
  EXPECT_EQ(prompter.dialogs[0].dialog.fileName, "");

  const std::string path = PathOf("good.map");
  // Names four keys and leaves the rest out. JIS2Prohibit carries two settings in one value: the
  // first character of 0AB selects uxJisReadMode(0), and the remaining AB goes to uxJisStart.
  Put(path, "TK2P:two\r\nL:1\r\nJIS2Prohibit:0AB\r\nOO:3\r\n");
  prompter.fileAnswers = {path};
  Click(QStringLiteral("uxOpenSettingFile"));
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finish the open.\n"));
  // The field held "kept" before the click. Opening replaces the whole form rather than merging
  // into it, so a key missing from the file empties its field here.
  EXPECT_EQ(Text(QStringLiteral("tk1_prefix_01")), QString()) << "fields the file does not name";
  EXPECT_EQ(Text(QStringLiteral("tk2_prefix_01")), QStringLiteral("two"));
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("output_order"))->currentIndex(), 3);
  EXPECT_TRUE(Find<QRadioButton>(QStringLiteral("language(1)"))->isChecked());
  EXPECT_TRUE(OwnEnabled(Find(QStringLiteral("Command15"))));
  EXPECT_TRUE(Find<QRadioButton>(QStringLiteral("uxJisReadMode(0)"))->isChecked());
  EXPECT_EQ(Text(QStringLiteral("uxJisStart")), QStringLiteral("AB"));
}

// A file that cannot be read to its end leaves the window exactly as it was, so that the next
// Update cannot send half a file; a box names the file and, for a bad line, the line and key.
TEST_F(SettingFileCommandsTest, OpenOfAFileThatCannotBeReadWholeChangesNothingAndSaysWhy) {
  Open();
  const std::string broken = PathOf("broken.map");
  Put(broken, "PP:before\r\nwhat:ever\r\nTK1M:9\r\nPS:after\r\n");
  const std::string last = PathOf("last.map");
  // The error sits on the final line, so a reader that applied values as it went would already
  // have changed the package prefix.
  Put(last, "PP:before\r\nL:2\r\n");
  const std::string first = PathOf("first.map");
  Put(first, "JIS2Prohibit:x\r\nPP:never\r\n");
  const std::string empty = PathOf("empty.map");
  Put(empty, "");
  const struct {
    std::string path;
    std::string told;
    // Boxes that come before the one explaining the failure, so a case expects this number plus
    // one.
    int unknownKeys;
  } cases[] = {
      {PathOf("absent.map"),
       "The settings file " + PathOf("absent.map") + " cannot be read: it does not exist", 0},
      {temp.path().toStdString(),
       "The settings file " + temp.path().toStdString() + " cannot be read: it is a folder", 0},
      {broken, "The settings file " + broken + " cannot be used: line 3 (TK1M)", 1},
      {last, "The settings file " + last + " cannot be used: line 2 (L)", 0},
      {first, "The settings file " + first + " cannot be used: line 1 (JIS2Prohibit)", 0},
      {empty, "The settings file " + empty + " is empty", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Type("package_prefix_01", QStringLiteral("typed"));
    // Leaves a success line in the info field, so that finding it empty after the click proves
    // that the failed Open cleared it.
    window->ShowMessage(true, QStringLiteral("finish the open.\r\n"));
    // Taken after the typing, so the comparison also covers input that was never saved or sent.
    const SettingsForm before = window->ReadSettingsForm();
    // The prompter keeps its record from one click to the next. Without this the box count would
    // include those of the earlier cases.
    prompter.asked.clear();
    prompter.fileAnswers = {c.path};
    Click(QStringLiteral("uxOpenSettingFile"));
    EXPECT_EQ(window->ReadSettingsForm(), before);
    EXPECT_EQ(Text(QStringLiteral("info")), QString()) << "the earlier file's line is gone";
    ASSERT_EQ(prompter.asked.size(), static_cast<std::size_t>(c.unknownKeys) + 1);
    if (c.unknownKeys > 0) {
      EXPECT_EQ(prompter.asked[0].text, "unknow property!!");
    }
    // rfind with position 0 tests for a prefix: the box must begin with the expected text and may
    // go on after it.
    EXPECT_EQ(prompter.asked.back().text.rfind(c.told, 0), 0u) << prompter.asked.back().text;
    EXPECT_EQ(prompter.asked.back().caption, "USB");
  }
}

TEST_F(SettingFileCommandsTest, OpenReadsAFileWhoseLinesEndInLfOnly) {
  Open();
  const std::string path = PathOf("unix.map");
  Put(path, "PP:one\nTK2Len:40\nOO:2\n");
  prompter.fileAnswers = {path};
  Click(QStringLiteral("uxOpenSettingFile"));
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finish the open.\n"));
  EXPECT_EQ(Text(QStringLiteral("package_prefix_01")), QStringLiteral("one"));
  EXPECT_EQ(Text(QStringLiteral("tk2_len")), QStringLiteral("40"));
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("output_order"))->currentIndex(), 2);
}

// No value can hold a line break, so every CR LF, LF and CR ends a line wherever it stands; a
// line that swallowed the next, or a key left unread, would show in the window.
TEST_F(SettingFileCommandsTest, OpenReadsEveryKeyWhateverEndsItsLines) {
  Open();
  SettingsForm form = SettingsForm::Initial();
  // Gives each field a different text, so that two keys swapped on the way through the file show
  // up in the final comparison. The loops below overwrite the fields that take a single character
  // or a number.
  for (std::size_t i = 0; i < kSettingTextFieldCount; ++i) form.fields[i] = "T" + std::to_string(i);
  const std::string sentinels = "#!+=&$";
  // Walks six neighbouring enumerators from Track1StartSentinel, one character each. This and the
  // next loop depend on the order of SettingField, so a field inserted within either range shifts
  // what is filled.
  for (std::size_t i = 0; i < sentinels.size(); ++i)
    form[static_cast<SettingField>(static_cast<int>(SettingField::Track1StartSentinel) +
                                   static_cast<int>(i))] = sentinels.substr(i, 1);
  for (int f = static_cast<int>(SettingField::Track1StartCharacter);
       f <= static_cast<int>(SettingField::Jis2Length); ++f)
    form[static_cast<SettingField>(f)] = std::to_string(20 + f);
  form[SettingField::Jis2StartCode] = "AB";
  form.lists = {1, 0, 1, 4};
  form.readMode = 0;
  form.languageIndex = 1;
  // The window is reset to the initial values before each file is opened. If the form equalled
  // them, an Open that did nothing would pass.
  ASSERT_NE(form, SettingsForm::Initial());
  // The file comes from the program's own writer, so the test covers the keys it writes without
  // keeping a list of them here.
  const std::vector<std::uint8_t> written = *WriteSettingFileBytes(form);
  const std::string crlf(written.begin(), written.end());

  const struct {
    const char* name;
    std::string ending;  // after every line but the odd one
    // The odd line is recognised by the text before its first colon. In the first case only the PP
    // line gets LF, while its neighbours keep CR LF.
    std::string oddKey;
    std::string oddEnding;
  } cases[] = {
      {"CR LF, one line LF alone", "\r\n", "PP", "\n"},
      {"CR LF, one lone CR", "\r\n", "TK1Len", "\r"},
      {"LF alone", "\n", "", ""},
      {"LF, one line CR LF", "\n", "TK2M", "\r\n"},
      {"LF, one lone CR", "\n", "JIS2Prohibit", "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    // Cuts the text at each CR LF and steps over both characters. For "A:1\r\nB:2\r\n" the breaks
    // are found at 3 and 8 and the loop ends at 10. Text behind the last CR LF would be dropped,
    // so the written file has to end with one.
    for (std::size_t start = 0, end; (end = crlf.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      const std::string line = crlf.substr(start, end - start);
      file += line + (line.substr(0, line.find(':')) == c.oddKey ? c.oddEnding : c.ending);
    }
    // Wipes the values of the previous case, which would otherwise satisfy the comparison even if
    // this file were not read.
    window->ShowSettingsForm(SettingsForm::Initial());
    const std::string path = PathOf("lines.map");
    Put(path, file);
    prompter.asked.clear();
    prompter.fileAnswers = {path};
    Click(QStringLiteral("uxOpenSettingFile"));
    EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finish the open.\n"));
    // The message is evaluated only when the check fails, that is when asked has an entry, so
    // front() is never called on an empty list.
    EXPECT_TRUE(prompter.asked.empty()) << prompter.asked.front().text;
    EXPECT_EQ(window->ReadSettingsForm(), form);
  }
}

TEST_F(SettingFileCommandsTest, SaveWritesTheFileAndAsksBeforeReplacing) {
  Open();
  Type("txtOKPrefix_01", QStringLiteral("OK<SP>"));
  const std::string path = PathOf("saved");  // typed without an extension
  prompter.fileAnswers = {path};
  Click(QStringLiteral("uxSaveSettings"));
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finished th Save."));
  // The leading CR LF ties the match to the start of a line, so a longer key that merely ends in
  // OKPrefix cannot satisfy it.
  EXPECT_NE(Content(path).find("\r\nOKPrefix:OK<SP>\r\n"), std::string::npos);

  // Existing: Cancel to the question, then cancel the dialog shown again.
  Type("txtOKPrefix_01", QStringLiteral("changed"));
  prompter.fileAnswers = {path, std::nullopt};
  prompter.answers = {MessageAnswer::Cancel};
  Click(QStringLiteral("uxSaveSettings"));
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("cancel th Save."));
  EXPECT_EQ(prompter.asked.back().text, "File already exists, overwrite?");
  EXPECT_NE(Content(path).find("OKPrefix:OK<SP>"), std::string::npos) << "left as it was";

  // One file answer is enough this time: with Ok the Save goes ahead instead of showing the dialog
  // again.
  prompter.fileAnswers = {path};
  prompter.answers = {MessageAnswer::Ok};
  Click(QStringLiteral("uxSaveSettings"));
  EXPECT_NE(Content(path).find("OKPrefix:changed"), std::string::npos);
}

// The JIS2 list is editable, but what is typed there is never an entry of its own: an added entry
// was saved as a fourth decode mode that neither Open nor krvctl could take back.
TEST_F(SettingFileCommandsTest, TypingInTheJis2ListAddsNoEntry) {
  Open();
  Find<QTabWidget>(QStringLiteral("uxTab"))->setCurrentIndex(2);
  auto* list = Find<QComboBox>(QStringLiteral("jis2_mode"));
  // Types over the present text, because everything is selected first. The events go straight to
  // the line edit, so it needs no keyboard focus, and the characters come from the event's text,
  // which is why the key code can be 0.
  const auto type = [list](const QString& text) {
    list->lineEdit()->selectAll();
    for (const QChar c : text) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(list->lineEdit(), &key);
    }
    // Return is the moment at which an editable QComboBox, under its default insert policy, adds
    // the typed text as an entry. Without it the count would prove nothing.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list->lineEdit(), &enter);
  };
  const int entries = list->count();
  type(QStringLiteral("Maybe"));
  EXPECT_EQ(list->count(), entries);
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_EQ(list->currentText(), QStringLiteral("Maybe"));

  const std::string path = PathOf("typed.map");
  prompter.fileAnswers = {path};
  Click(QStringLiteral("uxSaveSettings"));
  // The file holds the index of the list and not its text. Maybe matches no entry, so -1 is
  // written, and reading the file must give -1 back.
  EXPECT_NE(Content(path).find("\r\nJIS2M:-1\r\n"), std::string::npos) << Content(path);
  const auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes);
  SettingsForm reread;
  EXPECT_TRUE(ReadSettingFile(*bytes, reread, [] {}));
  EXPECT_EQ(reread.lists[static_cast<std::size_t>(SettingList::Jis2DecodeMode)], -1);

  // Text equal to an entry chooses it.
  type(list->itemText(0));
  EXPECT_EQ(list->count(), entries);
  EXPECT_EQ(list->currentIndex(), 0);
}

TEST_F(SettingFileCommandsTest, ASaveThatCannotBeDoneSaysSoAndKeepsEverything) {
  Open();
  window->ShowMessage(true, QStringLiteral("finished th Save."));
  const std::string unreachable = PathOf("no-such-folder/x.map");
  prompter.fileAnswers = {unreachable};
  Click(QStringLiteral("uxSaveSettings"));
  // Exactly one box: a file that does not exist raises no question about overwriting.
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_NE(prompter.asked[0].text.find(unreachable), std::string::npos) << "names the file";
  EXPECT_EQ(Text(QStringLiteral("info")), QString()) << "the earlier save's line is gone";

  const std::string path = PathOf("kept.map");
  Put(path, "PP:old\r\n");
  // A setting file has one line per value, so this text cannot be stored and the Save must be
  // refused.
  Type("tk1_suffix_01", QStringLiteral("A\nB"));
  prompter.fileAnswers = {path};
  prompter.answers = {MessageAnswer::Ok};
  Click(QStringLiteral("uxSaveSettings"));
  // back() looks at the last box only, so the check holds whether or not the overwrite question
  // was asked before the refusal.
  EXPECT_NE(prompter.asked.back().text.find("ISO Tracks, Track 1: Suffix"), std::string::npos);
  EXPECT_NE(prompter.asked.back().text.find("line break"), std::string::npos);
  EXPECT_EQ(Content(path), "PP:old\r\n");
  EXPECT_EQ(MainWindow::ControlText(Find<QObject>(QStringLiteral("tk1_suffix_01"))),
            QStringLiteral("A\nB"));
}

TEST_F(SettingFileCommandsTest, StartUpWithoutTheDefaultFileSaysSoBeforeTheWindowShows) {
  RemoveDefaultSettingFile();
  // Starts as true so that the test also fails if the callback never runs.
  bool windowVisible = true;
  // The box appears while Open() is still at work, when the window pointer may not be set yet.
  prompter.whileShown = [&] { windowVisible = window && window->isVisible(); };
  Open();
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "the KRV Default.Map not find!!");
  EXPECT_EQ(prompter.asked[0].caption, "KRV not Find");
  EXPECT_EQ(prompter.asked[0].icon, MessageIcon::None);
  EXPECT_FALSE(windowVisible);
  EXPECT_EQ(Text(QStringLiteral("package_suffix_01")), QStringLiteral("<CR>"));
}

// The box about a missing default file holds the load; the start-up timer must neither connect
// inside it, before the window is on screen, nor be lost.
TEST_F(SettingFileCommandsTest, TheStartUpConnectWaitsForTheLoadsMessageBox) {
  RemoveDefaultSettingFile();
  host.addReader();
  // -1 tells a callback that never ran from one that counted no search.
  int searchesDuringTheBox = -1;
  prompter.whileShown = [&] {
    RunEventsFor(300);  // the operator reads the box; the timer comes due meanwhile
    searchesDuringTheBox = static_cast<int>(host.count(HidCall::ListInterfaces));
  };
  Open();
  // A later box would otherwise run the callback again and overwrite the count.
  prompter.whileShown = nullptr;
  EXPECT_EQ(searchesDuringTheBox, 0);
  RunEventsWhile([this] { return StartUpTimer()->isActive(); });
  // Exactly one search once the timer has stopped: the connect was put off, neither dropped nor
  // done twice.
  EXPECT_EQ(host.count(HidCall::ListInterfaces), 1u);
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("Device Found\n"));
}

TEST_F(SettingFileCommandsTest, StartUpWithABadDefaultFileKeepsTheInitialValuesAndSaysWhy) {
  WriteDefaultSettingFile("PP:from file\r\nTK2M:1\r\nTK1M:9\r\nPS:never\r\n");
  Open();
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_NE(prompter.asked[0].text.find("line 3 (TK1M)"), std::string::npos);
  EXPECT_NE(prompter.asked[0].text.find("KRV_default.Map"), std::string::npos) << "names the file";
  EXPECT_EQ(window->ReadSettingsForm(), SettingsForm::Initial());
}

}  // namespace
}  // namespace krv::test
