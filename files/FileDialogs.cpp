// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileDialogs.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace FileDialogs {
namespace {

// Shows the open and save dialogs through the caller's Prompter and hands back the chosen path
// with true; saving repeats until the operator cancels, names a path with no file or agrees to
// replace one.
constexpr const char* kApplicationTitle = "USB";

// Any existing file counts, hidden ones included: replacing a file without asking loses it.
bool FileExists(const std::string& path) {
  std::error_code error;
  // With an error code, a path that cannot be examined gives false instead of an exception; so
  // does a folder.
  return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
}

}  // namespace

bool ShowOpenDialog(krv::Prompter& dlg, const std::string& title, const std::string& initialFolder,
                    const std::string& filter, std::string& fileName) {
  const std::optional<std::string> chosen =
      dlg.OpenFileDialog({title, initialFolder, filter, fileName});
  if (!chosen)
    return false;
  fileName = *chosen;
  return true;
}

bool ShowSaveDialog(krv::Prompter& dlg, const std::string& title, const std::string& initialFolder,
                    const std::string& filter, const std::string& defaultName,
                    std::string& fileName, const std::string& question) {
  for (;;) {
    const std::optional<std::string> chosen =
        dlg.SaveFileDialog({title, initialFolder, filter, defaultName});
    if (!chosen)
      return false;
    // Set before the question: refusing to replace a.txt and then cancelling the dialog returns
    // false with a.txt still in `fileName`.
    fileName = *chosen;
    if (!FileExists(fileName))
      return true;
    const krv::MessageAnswer answer = dlg.MessageBox(
        question, kApplicationTitle, krv::MessageIcon::Exclamation, krv::MessageButtons::OkCancel);
    // Any answer but Ok shows the dialog again.
    if (answer == krv::MessageAnswer::Ok)
      return true;
  }
}

}  // namespace FileDialogs
