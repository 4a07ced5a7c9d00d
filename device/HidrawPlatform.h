// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/HidPlatform.h"

namespace krv {

// The platform calls on Linux hidraw. The interfaces are the hidraw nodes listed in
// /sys/class/hidraw, in the order of their numbers; the feature report length is counted from the
// report descriptor as Windows counts it, read from the node each time it is asked, so the backend
// keeps nothing for an open node; the link's event is an eventfd.
class HidrawPlatform : public HidPlatform {
 public:
  // `sysClassDir` and `devDir` are where the nodes are listed and opened; tests may point them
  // elsewhere.
  explicit HidrawPlatform(std::string sysClassDir = "/sys/class/hidraw",
                          std::string devDir = "/dev");
  ~HidrawPlatform() override;
  HidrawPlatform(const HidrawPlatform&) = delete;
  HidrawPlatform& operator=(const HidrawPlatform&) = delete;

  bool startLink() override;
  bool listInterfaces(const InterfaceVisitor& visit) override;
  PlatformHandle open(const std::string& path, OpenAccess access) override;
  void close(PlatformHandle handle) override;
  std::optional<HidIds> ids(PlatformHandle handle) override;
  std::optional<std::uint16_t> featureReportLength(PlatformHandle handle) override;
  bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;
  bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;

  // The hidraw node names ("hidraw0", "hidraw2", "hidraw10", ...) found in `sysClassDir`, in the
  // order of their numbers.
  static std::vector<std::string> ListNodes(const std::string& sysClassDir);

 protected:
  // A feature-report ioctl: the number of bytes the device took or gave, or -1. Apart, so that
  // tests can answer as a device that sends less than it was asked for.
  virtual int FeatureIoctl(int fd, unsigned long request, std::uint8_t* report);

 private:
  void closeEvent();

  std::string sysClassDir_;
  std::string devDir_;
  int eventFd_ = -1;
};

}  // namespace krv
