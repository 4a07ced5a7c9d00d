// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "device/HidPlatform.h"
#include "device/ReaderDirectory.h"

namespace krv {

// The HID devices of the system the program runs on, as both programs reach them: the backend
// the device link talks through, and the directory that lists the interfaces with their IDs.
struct SystemHid {
  std::unique_ptr<HidPlatform> platform;
  std::unique_ptr<ReaderDirectory> directory;
  // How long a reader that has just appeared may stay unopenable before it counts as failed.
  unsigned settleMilliseconds = 0;
};

// hidraw and sysfs on Linux, the HID library and SetupAPI on Windows.
SystemHid OpenSystemHid();

}  // namespace krv
