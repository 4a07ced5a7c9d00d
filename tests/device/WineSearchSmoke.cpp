// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real reader search against the host's HID stack and prints one line about it.
//
// Under Wine the host offers its virtual mouse and keyboard and no reader, so the search must walk
// past every interface and find nothing. A crash, a hang or a reader "found" there means that the
// Windows backend passes a wrong structure size or misreads a result. The number of interfaces is
// whatever the host has; only the outcome is checked.
//
// Exit status: 0 no reader found, 1 a reader found, 2 the backend misbehaved before the search.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "device/WindowsHidPlatform.h"

namespace {

// Passes every call on to the real platform and notes what the search saw of each interface, so
// the report can say how far the search got.
class ObservedPlatform : public krv::HidPlatform {
 public:
  explicit ObservedPlatform(krv::HidPlatform& real) : real_(real) {}

  int examined = 0;
  int skipped = 0;
  int opened = 0;
  std::vector<krv::HidIds> idsSeen;

  bool startLink() override { return real_.startLink(); }
  bool listInterfaces(const krv::InterfaceVisitor& visit) override {
    return real_.listInterfaces([&](const krv::InterfaceEntry& entry) {
      if (entry.kind == krv::InterfaceEntry::Kind::Path)
        ++examined;
      if (entry.kind == krv::InterfaceEntry::Kind::Skip)
        ++skipped;
      return visit(entry);
    });
  }
  krv::PlatformHandle open(const std::string& path, krv::OpenAccess access) override {
    const krv::PlatformHandle handle = real_.open(path, access);
    if (handle != krv::kNoHandle)
      ++opened;
    return handle;
  }
  void close(krv::PlatformHandle handle) override { real_.close(handle); }
  std::optional<krv::HidIds> ids(krv::PlatformHandle handle) override {
    std::optional<krv::HidIds> ids = real_.ids(handle);
    if (ids)
      idsSeen.push_back(*ids);
    return ids;
  }
  std::optional<std::uint16_t> featureReportLength(krv::PlatformHandle handle) override {
    return real_.featureReportLength(handle);
  }
  bool setFeature(krv::PlatformHandle handle, std::uint8_t* report, std::size_t length) override {
    return real_.setFeature(handle, report, length);
  }
  bool getFeature(krv::PlatformHandle handle, std::uint8_t* report, std::size_t length) override {
    return real_.getFeature(handle, report, length);
  }

 private:
  krv::HidPlatform& real_;
};

// The one-second pause before each open gives real hardware time to settle; Wine's virtual
// devices need none, and the smoke should stay quick.
class CountingPauser : public krv::Pauser {
 public:
  void PauseWithEvents(unsigned) override { ++pauses; }
  int pauses = 0;
};

std::string Describe(const std::vector<krv::HidIds>& ids) {
  std::string text;
  for (const krv::HidIds& id : ids) {
    char pair[16];
    std::snprintf(pair, sizeof pair, "%04x:%04x", unsigned{id.vendorId}, unsigned{id.productId});
    if (!text.empty())
      text += ", ";
    text += pair;
  }
  return text.empty() ? "none" : text;
}

}  // namespace

int main() {
  krv::WindowsHidPlatform windows;

  // A path that cannot exist must come back as "no handle"; otherwise the search would take a
  // failed open for an open device.
  if (windows.open("\\\\.\\krv-no-such-device", krv::OpenAccess::None) != krv::kNoHandle) {
    std::printf("Wine search smoke: a failed open was not reported as no handle\n");
    return 2;
  }

  ObservedPlatform platform(windows);
  CountingPauser pauser;
  krv::DeviceLink link(platform, pauser);
  link.InitDeviceLink();
  if (!link.ErrorText().empty()) {
    std::printf("Wine search smoke: %s\n", link.ErrorText().c_str());
    return 2;
  }

  link.OpenReader();
  const bool found = link.IsReaderOpen();
  std::printf(
      "Wine search smoke: %d HID interfaces examined (%d skipped, %d opened, %d pauses, IDs %s), "
      "%s\n",
      platform.examined, platform.skipped, platform.opened, pauser.pauses,
      Describe(platform.idsSeen).c_str(), found ? "reader FOUND" : "no reader found");
  link.CloseReader();
  return found ? 1 : 0;
}
