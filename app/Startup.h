// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "files/ShippedFiles.h"

class QApplication;

namespace krv {
class HidPlatform;
class MainWindow;
class ReaderDirectory;
class UserStore;
}  // namespace krv

// The program's start: prepares the device link and shows the main window.
namespace Startup {

// Starts the utility on the operating system's HID devices and the operator's own store.
int Main(int argc, char** argv);

// The start-up on any HID platform and store, so that a bench or a demonstration can run the
// same window against a simulated host. `readers` is where a search that found no reader is
// looked into (null: the box says only that none was found). `shippedFolders` is where the window
// looks for its default settings file and the German layout file (none given: the program's
// folder alone). `commandEnded` is called as each of the window's commands ends (see
// MainWindow::SetCommandEnded). `prepare` gets the window before it is shown. Returns when the
// window has been closed.
int Run(QApplication& app, krv::HidPlatform& platform, krv::ReaderDirectory* readers,
        krv::UserStore& store, const QString& programFolder,
        krv::ShippedFileFolders shippedFolders = {},
        std::function<std::optional<std::string>()> commandEnded = {},
        const std::function<void(krv::MainWindow&)>& prepare = {});

// Where an installed program looks for the files shipped with it, in order: the program's folder
// (portable use, a build folder), the operator's configuration folder (~/.config/krvconfig), the
// data folder of the installation the program belongs to (<prefix>/share/krvconfig), then the
// system's data folders (XDG_DATA_DIRS, each with krvconfig).
krv::ShippedFileFolders ShippedFolders(const QString& programFolder);

}  // namespace Startup
