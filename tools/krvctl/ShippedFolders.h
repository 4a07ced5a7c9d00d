#pragma once

#include <optional>
#include <string>

#include "files/ShippedFiles.h"

namespace krv::ctl {

// Where the window looks for the files an installation ships, seen from krvctl: its own folder
// (a portable copy, a build folder), the operator's configuration folder, the data folder of the
// installation krvctl belongs to, then the system's data folders (XDG_DATA_DIRS on Linux, the
// machine-wide application data folder on Windows).
ShippedFileFolders ShippedFolders();

// The German layout file the window starts with when the operator has chosen none: the first
// shipped one; nullopt when no folder holds one.
std::optional<std::string> ShippedGermanLayoutFile();

}  // namespace krv::ctl
