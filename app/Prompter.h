#pragma once

#include <string>

namespace krv {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// Every modal question the utility asks the operator goes through here, so that the real program
// shows Qt dialogs and the tests answer from a script without ever blocking on a window.
// File dialogs join this interface when the file commands arrive.
class Prompter {
 public:
  virtual ~Prompter() = default;
  // A modal message box; returns the button the operator chose (closing the box by its frame
  // counts as Cancel, or as the only button when there is just OK).
  virtual MessageAnswer MessageBox(const std::string& text, const std::string& caption,
                                   MessageIcon icon, MessageButtons buttons) = 0;
};

}  // namespace krv
