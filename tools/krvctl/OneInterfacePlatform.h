// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "device/HidPlatform.h"
#include "device/USBIO.h"

namespace krv::ctl {

// The platform as the reader search sees it once the reader's interface is known: the set of
// interfaces holds that one, so the search opens no other device. Every other call goes to the
// real platform unchanged.
class OneInterfacePlatform : public HidPlatform {
 public:
  OneInterfacePlatform(HidPlatform& platform, std::string path)
      : platform_(platform), path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  bool createEvent() override { return platform_.createEvent(); }
  void closeEvent() override { platform_.closeEvent(); }
  bool openInterfaceSet() override { return platform_.openInterfaceSet(); }
  InterfaceEntry interfaceAt(unsigned index) override;
  void closeInterfaceSet() override { platform_.closeInterfaceSet(); }
  PlatformHandle open(const std::string& path, OpenAccess access) override {
    return platform_.open(path, access);
  }
  void closeHandle(PlatformHandle handle) override { platform_.closeHandle(handle); }
  std::optional<HidIds> attributes(PlatformHandle handle) override {
    return platform_.attributes(handle);
  }
  PreparsedHandle getPreparsedData(PlatformHandle handle) override {
    return platform_.getPreparsedData(handle);
  }
  void freePreparsedData(PreparsedHandle data) override { platform_.freePreparsedData(data); }
  std::optional<std::uint16_t> featureReportByteLength(PreparsedHandle data) override {
    return platform_.featureReportByteLength(data);
  }
  bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override {
    return platform_.setFeature(handle, report, length);
  }
  bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override {
    return platform_.getFeature(handle, report, length);
  }

 private:
  HidPlatform& platform_;
  std::string path_;
};

// The search pauses before each interface it opens. With the reader's interface the only one in
// the set there are no other devices to wait through, and a script should not sit idle.
class NoPause : public Pauser {
 public:
  void PauseWithEvents(unsigned) override {}
};

}  // namespace krv::ctl
