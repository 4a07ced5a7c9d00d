#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileBytes.h"

namespace krv {

// The settings file the window applies at start-up.
inline constexpr std::string_view kDefaultSettingFileName = "KRV_default.Map";

// Where a default settings file may be, most personal first. The program's own folder comes first
// so that a copy carried beside the program (portable use) wins; then the operator's own
// configuration folders, which need no administrator; then the folders an installation ships
// its file to.
struct DefaultSettingFolders {
  std::string programFolder;
  std::vector<std::string> userConfigFolders;
  std::vector<std::string> systemDataFolders;
};

// The file's path in each folder, in the order they are searched; an empty folder is skipped and
// a folder named twice is searched once, at its first place.
std::vector<std::string> DefaultSettingFileCandidates(const DefaultSettingFolders& folders);

// The first candidate that is an ordinary file (`exists` decides); nullopt when there is none.
std::optional<std::string> FindDefaultSettingFile(
    const std::vector<std::string>& candidates,
    const std::function<bool(const std::string&)>& exists = OrdinaryFileExists);

}  // namespace krv
