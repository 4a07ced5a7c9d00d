// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileBytes.h"

namespace krv {

// The files an installation ships for the programs to find by name: the settings file the window
// applies at start-up, and the layout file that "Others" reads until the operator chooses another.
inline constexpr std::string_view kDefaultSettingFileName = "KRV_default.Map";
inline constexpr std::string_view kGermanLayoutFileName = "germany.key";

// Where a shipped file may be, most personal first. The program's own folder comes first so that
// a copy carried beside the program (portable use, a build folder) wins; then the operator's own
// configuration folders, which need no administrator; then the folders an installation ships
// its files to.
struct ShippedFileFolders {
  std::string programFolder;
  std::vector<std::string> userConfigFolders;
  std::vector<std::string> systemDataFolders;
};

// The file's path in each folder, in the order they are searched; an empty folder is skipped and
// a folder named twice is searched once, at its first place.
std::vector<std::string> ShippedFileCandidates(const ShippedFileFolders& folders,
                                               std::string_view fileName);
inline std::vector<std::string> DefaultSettingFileCandidates(const ShippedFileFolders& folders) {
  return ShippedFileCandidates(folders, kDefaultSettingFileName);
}

// The first candidate that is an ordinary file (`exists` decides); nullopt when there is none.
std::optional<std::string> FirstExistingFile(
    const std::vector<std::string>& candidates,
    const std::function<bool(const std::string&)>& exists = OrdinaryFileExists);

}  // namespace krv
