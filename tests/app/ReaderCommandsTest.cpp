#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "settings/KeyMapTable.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

// Update, Restore and the layout controls, clicked as the operator would, with the reader
// connected at start-up.
class ReaderCommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    host.addOtherDevices(1);
    host.addReader();
    StartUp();
    ASSERT_EQ(Text(QStringLiteral("info")), QStringLiteral("Device Found\n"));
    host.clearLog();
  }
  ReaderModel& reader() { return *host.reader(); }
  void Type(const char* name, const QString& text) {
    MainWindow::SetControlText(Find<QObject>(QString::fromLatin1(name)), text);
  }
  QString WriteLayoutFile(const QString& name, const QByteArray& content) {
    const QString path = temp.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  static QByteArray LayoutLines(int count, int badLine = -1) {
    QByteArray text;
    for (int k = 0; k < count; ++k) {
      text += k == badLine ? QByteArray("no marker") : "c" + QByteArray::number(k) + " = 1, 9";
      text += "\r\n";
    }
    return text;
  }
};

TEST_F(ReaderCommandsTest, UpdateWritesLayoutStringsAndRecordThenRestoreReadsThemBack) {
  Type("tk1_prefix_01", QStringLiteral("T1P"));
  Type("uxJisErrorMessage", QStringLiteral("JIS<SP>ERR"));
  Type("tk2_len", QStringLiteral("040"));
  Find<QComboBox>(QStringLiteral("output_order"))->setCurrentIndex(5);
  Click(QStringLiteral("Command_card"));

  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finished the Updated.\n"));
  EXPECT_EQ(host.count(HidCall::SetFeature), 4u + 13u + 1u);
  EXPECT_EQ(reader().keyLayout, BuiltInEnglishKeyTable());
  EXPECT_EQ(reader().strings[2], "T1P");
  EXPECT_EQ(reader().strings[1], "\r\n");
  EXPECT_EQ(reader().record[13], 40);
  EXPECT_EQ(reader().record[9], 5);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

  window->ClearSettingFields();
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

TEST_F(ReaderCommandsTest, UpdateWithABoxThatCannotBeConvertedEndsWithoutItsLine) {
  Type("tk1_len", QStringLiteral("abc"));
  window->ShowMessage(true, QStringLiteral("before"));
  Click(QStringLiteral("Command_card"));
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("before"));
  EXPECT_EQ(host.count(HidCall::SetFeature), 4u + 13u);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ReaderCommandsTest, TypingOverTheJis2ListLeavesNoSelectionAndNoRecord) {
  QComboBox* jis2 = Find<QComboBox>(QStringLiteral("jis2_mode"));
  jis2->lineEdit()->selectAll();
  jis2->lineEdit()->insert(QStringLiteral("typed"));
  EXPECT_EQ(jis2->currentIndex(), -1);
  EXPECT_EQ(jis2->currentText(), QStringLiteral("typed"));
  Click(QStringLiteral("Command_card"));
  EXPECT_EQ(host.count(HidCall::SetFeature), 4u + 13u) << "no record without a chosen entry";
}

TEST_F(ReaderCommandsTest, RestoreFromAnUnpluggedReaderEmptiesTheFieldsAndKeepsTheLists) {
  host.unplug();
  Find<QComboBox>(QStringLiteral("tk2_mode"))->setCurrentIndex(1);
  Click(QStringLiteral("uxRestoreMsrSettings"));
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finished the Restore.\n"));
  for (const char* name : {"package_suffix_01", "tk1_ss", "tk2_len", "uxJisStart"}) {
    EXPECT_EQ(Text(QString::fromLatin1(name)), QString()) << name;
  }
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("tk2_mode"))->currentIndex(), 1);
  EXPECT_TRUE(Find<QRadioButton>(QStringLiteral("uxJisReadMode(1)"))->isChecked());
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
  EXPECT_TRUE(host.log().empty());
}

TEST_F(ReaderCommandsTest, SelectRemembersTheChosenFileAndCancelKeepsIt) {
  Click(QStringLiteral("language(1)"));
  const QString before = Text(QStringLiteral("txtKeyFile"));
  Click(QStringLiteral("Command15"));  // the script cancels
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), before);
  EXPECT_EQ(store->Get(QStringLiteral("KeyCode"), QStringLiteral("File")), QString());

  const QString chosen = temp.filePath(QStringLiteral("de.key"));
  prompter.fileAnswers = {chosen.toStdString()};
  Click(QStringLiteral("Command15"));
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), chosen);
  EXPECT_EQ(store->Get(QStringLiteral("KeyCode"), QStringLiteral("File")), chosen);
  ASSERT_EQ(prompter.dialogs.size(), 2u);
  EXPECT_EQ(prompter.dialogs[1].dialog.title, "Open");
  EXPECT_EQ(prompter.dialogs[1].dialog.filter, "(*.key)|*.key|(*.*)|*.*");
  EXPECT_EQ(prompter.dialogs[1].dialog.initialFolder, ProgramFolder().toStdString());

  // The next run starts with it.
  window.reset();
  Open();
  EXPECT_EQ(Text(QStringLiteral("txtKeyFile")), chosen);
}

TEST_F(ReaderCommandsTest, UpdateWithOthersSendsTheLayoutFile) {
  const QString path = WriteLayoutFile(QStringLiteral("valid.key"), LayoutLines(200));
  prompter.fileAnswers = {path.toStdString()};
  Click(QStringLiteral("language(1)"));
  Click(QStringLiteral("Command15"));
  Click(QStringLiteral("Command_card"));
  EXPECT_TRUE(prompter.asked.empty());
  for (unsigned c = 0; c < 128; ++c) {
    ASSERT_EQ(reader().keyLayout[2 * c], 1);
    ASSERT_EQ(reader().keyLayout[2 * c + 1], 9);
  }
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finished the Updated.\n"));
}

TEST_F(ReaderCommandsTest, LayoutFileErrorsAreShownAndAnInvalidLineSendsNoLayout) {
  const QString invalid = WriteLayoutFile(QStringLiteral("bad.key"), LayoutLines(128, 50));
  Click(QStringLiteral("language(1)"));
  Type("txtKeyFile", invalid);
  Click(QStringLiteral("Command_card"));
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Invalid key code file: " + invalid.toStdString());
  EXPECT_EQ(prompter.asked[0].caption, "USB");
  EXPECT_EQ(prompter.asked[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(host.count(HidCall::SetFeature), 13u + 1u);
  EXPECT_EQ(Text(QStringLiteral("info")), QStringLiteral("finished the Updated.\n"));

  host.clearLog();
  Type("txtKeyFile", temp.filePath(QStringLiteral("missing.key")));
  Click(QStringLiteral("Command_card"));
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_EQ(prompter.asked[1].caption, "53");
  EXPECT_EQ(prompter.asked[1].icon, MessageIcon::None);
  EXPECT_EQ(host.count(HidCall::SetFeature), 4u + 13u + 1u) << "the table is sent as it is";
}

TEST_F(ReaderCommandsTest, CommandsAreHeldOffWhileALayoutFileIsRead) {
  const QString path = WriteLayoutFile(QStringLiteral("valid.key"), LayoutLines(128));
  Click(QStringLiteral("language(1)"));
  Type("txtKeyFile", path);
  // Clicks queued to arrive while the file is read line by line, events processed in between.
  int clicks = 0;
  QTimer::singleShot(0, window.get(), [&] {
    ++clicks;
    Click(QStringLiteral("uxRestoreMsrSettings"));
    Click(QStringLiteral("Command14"));
  });
  Click(QStringLiteral("DownLanguage"));
  EXPECT_EQ(clicks, 1) << "the clicks came in during the read";
  EXPECT_EQ(host.count(HidCall::OpenInterfaceSet), 0u) << "no connect ran";
  EXPECT_EQ(host.count(HidCall::GetFeature), 0u) << "no restore ran";
  EXPECT_EQ(host.count(HidCall::SetFeature), 4u);
}

}  // namespace
}  // namespace krv::test
