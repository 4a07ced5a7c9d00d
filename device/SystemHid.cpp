// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/SystemHid.h"

#ifdef _WIN32
#include "device/WindowsDirectory.h"
#include "device/WindowsHidPlatform.h"
#else
#include "device/HidrawPlatform.h"
#include "device/SysfsDirectory.h"
#endif

namespace krv {

#ifdef _WIN32
SystemHid OpenSystemHid() {
  // Windows lists a device interface only once its driver is ready, and access to it does not
  // change afterwards: there is no node whose permissions a rule sets a moment later, so an open
  // refused at first will be refused on any retry as well.
  return {std::make_unique<WindowsHidPlatform>(), std::make_unique<WindowsDirectory>(), 0};
}
#else
SystemHid OpenSystemHid() {
  // udev hands a new hidraw node to the user a moment after the node appears.
  return {std::make_unique<HidrawPlatform>(), std::make_unique<SysfsDirectory>(), 3000};
}
#endif

}  // namespace krv
