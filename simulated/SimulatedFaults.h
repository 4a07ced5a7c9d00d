// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/HidPlatform.h"
#include "simulated/SimulatedHost.h"

namespace krv {

// What can go wrong with one simulated reader: the n-th step of a kind made on it fails, or it
// is unplugged after it has answered so many feature reports.
struct ReaderFaults {
  std::map<HidCall, std::vector<unsigned>> failOnCall;
  std::optional<unsigned> unplugAfterCalls;
};

// The simulated host with faults of single readers on top, so that in a run with several
// readers one of them can fail while the others work. Faults of the host as a whole are the
// simulated host's own (SimulatedHost::failNth).
class SimulatedFaults : public HidPlatform {
 public:
  explicit SimulatedFaults(SimulatedHost& host) : host_(host) {}

  void SetFaults(const std::string& path, ReaderFaults faults) {
    faults_[path] = std::move(faults);
  }

  bool startLink() override { return host_.startLink(); }
  bool listInterfaces(const InterfaceVisitor& visit) override {
    return host_.listInterfaces(visit);
  }
  PlatformHandle open(const std::string& path, OpenAccess access) override;
  void close(PlatformHandle handle) override;
  std::optional<HidIds> ids(PlatformHandle handle) override;
  std::optional<std::uint16_t> featureReportLength(PlatformHandle handle) override;
  bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;
  bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;

 private:
  // Counts the call against the reader at `path`; true when an injected failure takes it.
  bool Fails(const std::string& path, HidCall call);
  // After a feature report the reader answered: unplugs it when its count has run out.
  void Answered(const std::string& path);
  std::string PathOf(PlatformHandle handle) const;

  SimulatedHost& host_;
  std::map<std::string, ReaderFaults> faults_;
  std::map<PlatformHandle, std::string> handles_;
};

}  // namespace krv
