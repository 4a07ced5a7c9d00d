// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace krv {

// An open HID interface. The number means something only to the backend that gave it out;
// kNoHandle stands for "nothing open".
using PlatformHandle = std::intptr_t;
inline constexpr PlatformHandle kNoHandle = -1;

// Desired access of an open: read and write, or none at all (enough to ask for the IDs, and on
// hidraw the read-only fallback that still lets feature requests through).
enum class OpenAccess { ReadWrite, None };

// One interface a listing comes upon. Path: the interface's device path. Skip: the system counts
// an interface there but would not give its path (the path query did not ask for a buffer), so
// the search passes on to the next one. There is no entry for the end: the listing ends when the
// system has no interface at the next index.
struct InterfaceEntry {
  enum class Kind { Skip, Path };
  Kind kind = Kind::Path;
  std::string path;
};

// What the one shown a listing's entries wants next.
enum class ListingStep { Next, Stop };
using InterfaceVisitor = std::function<ListingStep(const InterfaceEntry&)>;

struct HidIds {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// The system's HID calls as the reader search and the feature-report exchanges need them, so that
// the search is written once and runs against Windows, hidraw or the simulated host alike. No
// method throws. Whatever a backend keeps for an open interface besides its handle (on Windows
// the preparsed data the report length was read from) is the backend's own and goes when that
// handle is closed.
class HidPlatform {
 public:
  virtual ~HidPlatform() = default;

  // Readies the backend for a new connection; on Windows that is the connection's event, made
  // anew (the one of an earlier connection is closed first). False when it cannot be.
  virtual bool startLink() = 0;

  // Shows `visit` the present HID interfaces one at a time, in the system's order. The system is
  // asked for the next one only once `visit` has returned, so whatever it does with an interface
  // (wait, open it, ask for its IDs) happens before the next one is looked up. Ends when there is
  // no interface at the next index or `visit` says Stop. False when the interfaces cannot be
  // listed at all; `visit` is then never called.
  virtual bool listInterfaces(const InterfaceVisitor& visit) = 0;

  // kNoHandle when the path cannot be opened with that access.
  virtual PlatformHandle open(const std::string& path, OpenAccess access) = 0;
  // Closes an open interface and lets go of whatever the backend kept for it.
  virtual void close(PlatformHandle handle) = 0;

  // The vendor and product ID of an open interface; nullopt when the system does not say.
  virtual std::optional<HidIds> ids(PlatformHandle handle) = 0;
  // The length of the interface's feature reports as its report descriptor gives it, counting the
  // report-ID byte; nullopt when the descriptor cannot be had or read.
  virtual std::optional<std::uint16_t> featureReportLength(PlatformHandle handle) = 0;

  // Sends / reads one feature report of exactly `length` bytes, byte 0 being the report ID.
  // A get overwrites the whole buffer. True when the call succeeded.
  virtual bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) = 0;
  virtual bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) = 0;
};

}  // namespace krv
