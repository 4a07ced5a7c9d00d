#pragma once

#include <QString>

class QApplication;

namespace krv {
class HidPlatform;
class UserStore;
}  // namespace krv

// The program's start: prepares the device link and shows the main window.
namespace Startup {

// Starts the utility on the operating system's HID devices and the operator's own store.
int Main(int argc, char** argv);

// The start-up on any HID platform and store, so that a bench or a demonstration can run the
// same window against a simulated host. Returns when the window has been closed.
int Run(QApplication& app, krv::HidPlatform& platform, krv::UserStore& store,
        const QString& programFolder);

}  // namespace Startup
