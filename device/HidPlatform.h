// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace krv {

// Opaque operating-system handles. The numbers mean something only to the backend that gave
// them out; kNoHandle plays the part of INVALID_HANDLE_VALUE and kNoPreparsedData the part of a
// null preparsed-data pointer.
using PlatformHandle = std::intptr_t;
using PreparsedHandle = std::intptr_t;
inline constexpr PlatformHandle kNoHandle = -1;
inline constexpr PreparsedHandle kNoPreparsedData = 0;

// Desired access of an open: read and write, or none at all (enough to ask for the IDs, and on
// hidraw the read-only fallback that still lets feature requests through).
enum class OpenAccess { ReadWrite, None };

// One step of the interface enumeration. End: no interface at this index, the enumeration is
// over. Skip: an interface exists but its path could not be had (the path query did not ask for a
// buffer), so the search passes on to the next index. Path: the interface's device path.
struct InterfaceEntry {
  enum class Kind { End, Skip, Path };
  Kind kind = Kind::End;
  std::string path;
};

struct HidIds {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// The operating-system calls that the reader search and the feature-report exchange need, one
// virtual per call or tightly bound group of calls, so that the search is written once and runs
// against Windows, hidraw or the simulated host alike. No method throws.
class HidPlatform {
 public:
  virtual ~HidPlatform() = default;

  // The connection's event (manual reset, not signalled, unnamed). False when it cannot be made.
  virtual bool createEvent() = 0;
  virtual void closeEvent() = 0;

  // The set of present HID device interfaces. False when the set cannot be had.
  virtual bool openInterfaceSet() = 0;
  // Interface number `index` of the open set.
  virtual InterfaceEntry interfaceAt(unsigned index) = 0;
  virtual void closeInterfaceSet() = 0;

  // kNoHandle when the path cannot be opened with that access.
  virtual PlatformHandle open(const std::string& path, OpenAccess access) = 0;
  virtual void closeHandle(PlatformHandle handle) = 0;

  virtual std::optional<HidIds> attributes(PlatformHandle handle) = 0;
  // kNoPreparsedData on failure.
  virtual PreparsedHandle getPreparsedData(PlatformHandle handle) = 0;
  virtual void freePreparsedData(PreparsedHandle data) = 0;
  // The capabilities' FeatureReportByteLength (counting the report-ID byte); nullopt when the
  // capabilities cannot be read.
  virtual std::optional<std::uint16_t> featureReportByteLength(PreparsedHandle data) = 0;

  // Sends / reads one feature report of exactly `length` bytes, byte 0 being the report ID.
  // A get overwrites the whole buffer. True when the call succeeded.
  virtual bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) = 0;
  virtual bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) = 0;
};

}  // namespace krv
