#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/Prompter.h"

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

  std::deque<MessageAnswer> answers;
  std::vector<Asked> asked;
  // Runs while a box is "on screen", e.g. to check what the window shows behind it.
  std::function<void()> whileShown;
};

}  // namespace krv::test
