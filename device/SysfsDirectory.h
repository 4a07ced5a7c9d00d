// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/HidrawPlatform.h"
#include "device/ReaderDirectory.h"

namespace krv {

// The HID interfaces of a Linux host: the hidraw nodes, with the IDs that the kernel publishes
// for each in sysfs. Reading those needs no access to the devices themselves, so finding the
// reader opens nothing but the reader and is quick however many keyboards and mice are attached.
class SysfsDirectory : public ReaderDirectory {
 public:
  explicit SysfsDirectory(std::string sysClassDir = "/sys/class/hidraw",
                          std::string devDir = "/dev");

  std::vector<HidInterface> Interfaces() override;
  OpenCheck CheckOpen(const std::string& path) override;
  std::string NoInterfacesMessage() const override;

 private:
  std::string sysClassDir_;
  std::string devDir_;
  HidrawPlatform platform_;
};

// The vendor and product ID from the HID_ID line of a HID device's uevent text
// ("HID_ID=0003:00000D3A:0000001B": bus, vendor, product in hex).
std::optional<HidIds> ParseHidId(std::string_view uevent);

}  // namespace krv
