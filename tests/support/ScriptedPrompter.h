// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/Prompter.h"

namespace krv::test {

// Answers message boxes from a script (OK, or the first button, when the script is empty) and
// records every one it was asked, in order.
class ScriptedPrompter : public Prompter {
 public:
  struct Asked {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
  };

  MessageAnswer MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override {
    asked.push_back({text, caption, icon, buttons});
    if (whileShown)
      whileShown();
    if (!answers.empty()) {
      const MessageAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    switch (buttons) {
      case MessageButtons::YesNo:
      case MessageButtons::YesNoCancel:
        return MessageAnswer::Yes;
      default:
        return MessageAnswer::Ok;
    }
  }

  std::optional<std::string> OpenFileDialog(const FileDialog& dialog) override {
    return Answer(dialog, /*save=*/false);
  }
  std::optional<std::string> SaveFileDialog(const FileDialog& dialog) override {
    return Answer(dialog, /*save=*/true);
  }

  std::deque<MessageAnswer> answers;
  std::vector<Asked> asked;
  // File dialogs: each answer is a chosen path, or nullopt for Cancel; an empty script cancels.
  struct DialogShown {
    FileDialog dialog;
    bool save;
  };
  std::deque<std::optional<std::string>> fileAnswers;
  std::vector<DialogShown> dialogs;
  // Runs while a box is "on screen", e.g. to check what the window shows behind it.
  std::function<void()> whileShown;

 private:
  std::optional<std::string> Answer(const FileDialog& dialog, bool save) {
    dialogs.push_back({dialog, save});
    if (whileShown)
      whileShown();
    if (fileAnswers.empty())
      return std::nullopt;
    std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
};

}  // namespace krv::test
