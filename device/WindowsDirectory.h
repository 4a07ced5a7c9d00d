// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/ReaderDirectory.h"
#include "device/WindowsHidPlatform.h"

namespace krv {

// The HID interfaces of a Windows host: the device interface paths of SetupAPI's HID class, the
// very list the reader search walks, with the IDs the HID library gives for a handle opened
// without any access. Such an open is allowed even for devices that Windows holds exclusively
// (keyboards, mice), so listing touches no device's data and needs no rights.
class WindowsDirectory : public ReaderDirectory {
 public:
  std::vector<HidInterface> Interfaces() override;
  OpenCheck CheckOpen(const std::string& path) override;
  std::string NoInterfacesMessage() const override;

 private:
  WindowsHidPlatform platform_;
};

// The vendor and product ID in a HID device interface path
// ("\\?\hid#vid_0d3a&pid_001b#7&1b2c3d4&0&0000#{4d1e55b2-...}"), for a device whose IDs cannot be
// asked for.
std::optional<HidIds> ParseInterfacePathIds(std::string_view path);

// The system's text for a Windows error code, with the code's name where it is one a fix is
// given for ("Access is denied (ERROR_ACCESS_DENIED)").
std::string WindowsErrorText(unsigned long error);

}  // namespace krv
