// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "files/ShippedFiles.h"

namespace krv {

// Where both programs look for the files an installation ships, for a program in
// `programFolder`: that folder (a portable copy, a build folder), the operator's configuration
// folder, the data folder of the installation the program belongs to, then the system's data
// folders (XDG_DATA_DIRS on Linux, the machine-wide application data folder on Windows). Each
// folder in the system's own notation, ".." resolved without asking the file system.
ShippedFileFolders ShippedFolders(const std::string& programFolder);

// The folder of the running program; empty when the system does not say.
std::string RunningProgramFolder();

}  // namespace krv
