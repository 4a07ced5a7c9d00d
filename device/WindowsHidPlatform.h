// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "device/HidPlatform.h"

namespace krv {

// The HID platform of a Windows host: SetupAPI for the interface enumeration, the HID library for
// the IDs, the capabilities and the feature reports. The header stays free of <windows.h> so that
// its macros (min, max, the A/W name switches) do not leak into every client that builds the
// device link; Windows types appear here only in opaque form.
class WindowsHidPlatform : public HidPlatform {
 public:
  WindowsHidPlatform() = default;
  WindowsHidPlatform(const WindowsHidPlatform&) = delete;
  WindowsHidPlatform& operator=(const WindowsHidPlatform&) = delete;
  // Releases the interface set and the event if they are still held. Device handles and
  // preparsed data belong to the connection that asked for them, not to the platform.
  ~WindowsHidPlatform() override;

  bool createEvent() override;
  void closeEvent() override;

  bool openInterfaceSet() override;
  InterfaceEntry interfaceAt(unsigned index) override;
  void closeInterfaceSet() override;

  PlatformHandle open(const std::string& path, OpenAccess access) override;
  void closeHandle(PlatformHandle handle) override;

  std::optional<HidIds> attributes(PlatformHandle handle) override;
  PreparsedHandle getPreparsedData(PlatformHandle handle) override;
  void freePreparsedData(PreparsedHandle data) override;
  std::optional<std::uint16_t> featureReportByteLength(PreparsedHandle data) override;

  bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;
  bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;

 private:
  // HDEVINFO and HANDLE, both pointers; null when not held.
  void* deviceInfoSet_ = nullptr;
  void* event_ = nullptr;
  // The HID interface class GUID of the open set, kept as its 16 bytes.
  alignas(8) std::array<unsigned char, 16> hidGuid_{};
};

}  // namespace krv
