// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/HidPlatform.h"

namespace krv::e2e {

// Passes every call to the real backend and keeps what the product asked for and got back, so
// the test can compare it with what the virtual reader saw on the far side of the kernel.
class RecordingPlatform : public HidPlatform {
 public:
  struct Exchange {
    bool ok = false;
    std::vector<std::uint8_t> report;  // as the product passed it (set) or received it (get)
  };

  explicit RecordingPlatform(HidPlatform& real) : real_(real) {}

  std::vector<Exchange> sets;
  std::vector<Exchange> gets;
  std::vector<std::string> opened;  // paths, in the order the search opened them
  unsigned searches = 0;
  // Runs after each successful get with the number of gets so far: where the test pulls the
  // reader out in the middle of a command.
  std::function<void(std::size_t)> afterGet;

  void clear() {
    sets.clear();
    gets.clear();
    opened.clear();
    searches = 0;
  }

  bool startLink() override { return real_.startLink(); }
  bool listInterfaces(const InterfaceVisitor& visit) override {
    ++searches;
    return real_.listInterfaces(visit);
  }
  PlatformHandle open(const std::string& path, OpenAccess access) override {
    const PlatformHandle handle = real_.open(path, access);
    if (handle != kNoHandle)
      opened.push_back(path);
    return handle;
  }
  void close(PlatformHandle handle) override { real_.close(handle); }
  std::optional<HidIds> ids(PlatformHandle handle) override { return real_.ids(handle); }
  std::optional<std::uint16_t> featureReportLength(PlatformHandle handle) override {
    return real_.featureReportLength(handle);
  }
  bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override {
    std::vector<std::uint8_t> bytes(report, report + length);
    const bool ok = real_.setFeature(handle, report, length);
    sets.push_back({ok, std::move(bytes)});
    return ok;
  }
  bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override {
    const bool ok = real_.getFeature(handle, report, length);
    gets.push_back({ok, std::vector<std::uint8_t>(report, report + length)});
    if (ok && afterGet)
      afterGet(gets.size());
    return ok;
  }

 private:
  HidPlatform& real_;
};

}  // namespace krv::e2e
