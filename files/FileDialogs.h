// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "files/Prompter.h"

// The file dialog routines: every file choice the program makes goes through these two.
namespace FileDialogs {

// Lets the operator choose an existing file. False when cancelled, leaving `fileName` as it was;
// otherwise true with the chosen full path in `fileName`.
bool ShowOpenDialog(krv::Prompter& dlg, const std::string& title, const std::string& initialFolder,
                    const std::string& filter, std::string& fileName);

// Lets the operator name a file to write. When a file of that name exists, asks `question`
// (OK replaces it, Cancel shows the dialog again with the default name). False when cancelled.
bool ShowSaveDialog(krv::Prompter& dlg, const std::string& title, const std::string& initialFolder,
                    const std::string& filter, const std::string& defaultName,
                    std::string& fileName, const std::string& question);

}  // namespace FileDialogs
