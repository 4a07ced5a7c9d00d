// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/FileDialogs.h"
#include "tests/support/ScriptedPrompter.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Tests the open and save dialogs of FileDialogs without a screen. The prompter is given the file
// choices and message answers in advance, and records each dialog and question for the checks
// afterwards. A file choice that was not scripted acts as a cancelled dialog, which several tests
// rely on.
constexpr const char* kFilter = "(*.MAP)|*.map|(*.*)|*.*";

class MyDialogTest : public ::testing::Test {
 protected:
  // The folder carries the test's name, so that tests of this fixture do not share files.
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("krv-dialog-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(folder);
    existing = (folder / "existing.map").string();
    std::ofstream(existing) << "PP:\r\n";
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  std::string existing;
  test::ScriptedPrompter prompter;
};

TEST_F(MyDialogTest, OpenReturnsTheChoiceOrKeepsTheNameOnCancel) {
  std::string name = "kept";
  // No file answer is scripted yet, so this dialog is cancelled.
  EXPECT_FALSE(FileDialogs::ShowOpenDialog(prompter, "Open", folder.string(), kFilter, name));
  EXPECT_EQ(name, "kept");

  prompter.fileAnswers = {(folder / "typed").string()};
  EXPECT_TRUE(FileDialogs::ShowOpenDialog(prompter, "Open", folder.string(), kFilter, name));
  EXPECT_EQ(name, (folder / "typed").string()) << "no extension is added";
  // The cancelled dialog was recorded too, so index 1 is the second one.
  ASSERT_EQ(prompter.dialogs.size(), 2u);
  EXPECT_FALSE(prompter.dialogs[1].save);
  EXPECT_EQ(prompter.dialogs[1].dialog.title, "Open");
  EXPECT_EQ(prompter.dialogs[1].dialog.initialFolder, folder.string());
  EXPECT_EQ(prompter.dialogs[1].dialog.filter, kFilter);
  // The name passed in is what the dialog offers at first.
  EXPECT_EQ(prompter.dialogs[1].dialog.fileName, "kept");
}

TEST_F(MyDialogTest, SaveAsksBeforeReplacingAndLoopsOnCancel) {
  // An existing file: Cancel to the question, then the dialog again, the same file, OK.
  prompter.fileAnswers = {existing, existing};
  // Cancel uses up the first file answer and leads back to the dialog; Ok then accepts the second.
  prompter.answers = {MessageAnswer::Cancel, MessageAnswer::Ok};
  std::string name;
  EXPECT_TRUE(FileDialogs::ShowSaveDialog(prompter, "Save", folder.string(), kFilter, "", name,
                                          "File already exists, overwrite?"));
  EXPECT_EQ(name, existing);
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_EQ(prompter.asked[0].text, "File already exists, overwrite?");
  EXPECT_EQ(prompter.asked[0].caption, "USB");
  EXPECT_EQ(prompter.asked[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter.asked[0].buttons, MessageButtons::OkCancel);
  ASSERT_EQ(prompter.dialogs.size(), 2u);
  EXPECT_TRUE(prompter.dialogs[1].save);
  EXPECT_EQ(prompter.dialogs[1].dialog.fileName, "") << "shown again with the default name";
}

TEST_F(MyDialogTest, SaveOfANewNameOrAFolderAsksNothing) {
  // A folder exists as well, yet only an existing file brings up the question.
  for (const std::string& chosen : {(folder / "new.map").string(), folder.string()}) {
    prompter.fileAnswers = {chosen};
    std::string name;
    EXPECT_TRUE(
        FileDialogs::ShowSaveDialog(prompter, "Save", folder.string(), kFilter, "", name, "?"));
    EXPECT_EQ(name, chosen);
  }
  // Checked after the loop, since the record covers both choices.
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(MyDialogTest, SaveCancelledInTheSecondDialogIsFalse) {
  // One file answer only: the question's Cancel brings the dialog back, and that second dialog
  // finds no answer and is cancelled.
  prompter.fileAnswers = {existing};
  prompter.answers = {MessageAnswer::Cancel};
  std::string name;
  EXPECT_FALSE(
      FileDialogs::ShowSaveDialog(prompter, "Save", folder.string(), kFilter, "", name, "?"));
  // Two dialogs show that Cancel to the question did not end the save by itself; the cancelled
  // second dialog did.
  EXPECT_EQ(prompter.dialogs.size(), 2u);
}

}  // namespace
}  // namespace krv
