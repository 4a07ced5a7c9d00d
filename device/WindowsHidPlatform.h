// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "device/HidPlatform.h"

namespace krv {

// The HID platform of a Windows host: SetupAPI for the interface listing, the HID library for
// the IDs, the report length and the feature reports. The header stays free of <windows.h> so
// that its macros (min, max, the A/W name switches) do not leak into every client that builds the
// device link; Windows types appear here only in opaque form.
class WindowsHidPlatform : public HidPlatform {
 public:
  WindowsHidPlatform() = default;
  WindowsHidPlatform(const WindowsHidPlatform&) = delete;
  WindowsHidPlatform& operator=(const WindowsHidPlatform&) = delete;
  // Closes the event. A handle the device link still holds open is left to the system with its
  // preparsed data, as the link leaves the handle itself: the program ends right after.
  ~WindowsHidPlatform() override;

  bool startLink() override;
  bool listInterfaces(const InterfaceVisitor& visit) override;

  PlatformHandle open(const std::string& path, OpenAccess access) override;
  void close(PlatformHandle handle) override;

  std::optional<HidIds> ids(PlatformHandle handle) override;
  // Takes the interface's preparsed data the first time it is asked and keeps it with the handle
  // until the handle is closed, so the capabilities are read from it as often as asked.
  std::optional<std::uint16_t> featureReportLength(PlatformHandle handle) override;

  bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;
  bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;

 private:
  void closeEvent();

  // The connection's event (a HANDLE); null when not held. Nothing waits on it: the exchanges are
  // the HID library's own blocking calls.
  void* event_ = nullptr;
  // The preparsed data (PHIDP_PREPARSED_DATA) taken for each open handle.
  std::map<PlatformHandle, void*> preparsedData_;
};

}  // namespace krv
