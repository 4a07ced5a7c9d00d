// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace krv {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// Every modal question the utility asks the operator goes through here, so that the real program
// shows Qt dialogs and the tests answer from a script without ever blocking on a window.
class Prompter {
 public:
  virtual ~Prompter() = default;
  // A modal message box; returns the button the operator chose (closing the box by its frame
  // counts as Cancel, or as the only button when there is just OK).
  virtual MessageAnswer MessageBox(const std::string& text, const std::string& caption,
                                   MessageIcon icon, MessageButtons buttons) = 0;

  // The common file dialog. `filter` is pairs of a description and a pattern, all separated by
  // "|" ("(*.MAP)|*.map|(*.*)|*.*"). The dialog adds no extension and checks neither that the
  // file exists nor that it may be replaced. nullopt when the operator cancels; otherwise the
  // chosen file's full path.
  struct FileDialog {
    std::string title;
    std::string initialFolder;
    std::string filter;
    std::string fileName;
  };
  virtual std::optional<std::string> OpenFileDialog(const FileDialog& dialog) = 0;
  virtual std::optional<std::string> SaveFileDialog(const FileDialog& dialog) = 0;
};

}  // namespace krv
