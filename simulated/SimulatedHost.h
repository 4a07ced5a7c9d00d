// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/HidPlatform.h"
#include "simulated/ReaderModel.h"

namespace krv {

// Every step the simulated host takes for the platform calls, for the call log and for failure
// injection. A listing is three kinds of step: it starts, looks up each index in turn (the last
// look-up finding none, unless the listener stopped it before), and ends. The report length is
// two: the interface's report descriptor is read and held (as Windows holds the preparsed data),
// then the length is read from it; the descriptor is let go when its interface is closed.
enum class HidCall {
  StartLink,
  ListInterfaces,
  InterfaceAt,
  ListingEnd,
  Open,
  Close,
  Ids,
  ReadDescriptor,
  ReadLength,
  ReleaseDescriptor,
  SetFeature,
  GetFeature,
};

struct HidCallRecord {
  HidCall call;
  bool ok = true;
  std::string path;  // Open, and every call on a handle: the interface's path
  OpenAccess access = OpenAccess::ReadWrite;
  unsigned index = 0;                // InterfaceAt
  std::vector<std::uint8_t> report;  // SetFeature: the bytes sent; GetFeature: the bytes returned
};

// One HID interface of the simulated host and how it behaves.
struct SimulatedInterface {
  std::string path;
  HidIds ids{0x1234, 0x5678};
  bool present = true;
  bool pathQueryFails = false;  // the path query fails without asking for a buffer
  bool opensReadWrite = true;
  bool opensWithoutAccess = true;
  bool idsFail = false;
  bool descriptorFails = false;  // its report descriptor cannot be read
  bool lengthFails = false;      // the descriptor is read, but no report length comes of it
  std::uint16_t featureReportLength = 0;
  std::shared_ptr<ReaderModel> reader;  // set only on the reader's interface
};

// A fake host: a list of HID interfaces, the reader among them or not, behind the platform
// interface. Every step is logged; any kind of step can be made to fail; interfaces can be
// unplugged and plugged back; handles, held descriptors, the listing and the event are accounted
// for, so a test can see that nothing was leaked.
class SimulatedHost : public HidPlatform {
 public:
  static constexpr const char* kReaderPath = "sim:reader";

  // Adds the reader (a fresh model unless one is given) with the reader's IDs and report length.
  SimulatedInterface& addReader(std::shared_ptr<ReaderModel> model = nullptr,
                                const std::string& path = kReaderPath);
  // Adds another interface; its path defaults to "sim:N".
  SimulatedInterface& addInterface(SimulatedInterface device = {});
  // Adds `count` interfaces of other devices, as a desktop's mouse and keyboard would be.
  void addOtherDevices(unsigned count);

  SimulatedInterface* find(const std::string& path);
  std::shared_ptr<ReaderModel> reader() const;
  void unplug(const std::string& path = kReaderPath);
  void plug(const std::string& path = kReaderPath);

  // The n-th step of that kind from now on (1 = the next one) fails.
  void failNth(HidCall call, unsigned n);
  bool eventFails = false;
  bool listingFails = false;

  const std::vector<HidCallRecord>& log() const { return log_; }
  std::size_t count(HidCall call) const;
  std::vector<HidCallRecord> calls(HidCall call) const;
  void clearLog() { log_.clear(); }

  std::size_t openHandles() const { return handles_.size(); }
  // The paths of the interfaces a program holds open, once each.
  std::vector<std::string> openPaths() const;
  std::size_t heldDescriptors() const { return descriptors_.size(); }
  bool listingOpen() const { return listing_; }
  int eventsOpen() const { return events_; }

  std::vector<SimulatedInterface> interfaces;

  // HidPlatform
  bool startLink() override;
  bool listInterfaces(const InterfaceVisitor& visit) override;
  PlatformHandle open(const std::string& path, OpenAccess access) override;
  void close(PlatformHandle handle) override;
  std::optional<HidIds> ids(PlatformHandle handle) override;
  // ReadDescriptor, then ReadLength when the descriptor could be had.
  std::optional<std::uint16_t> featureReportLength(PlatformHandle handle) override;
  bool setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;
  bool getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) override;

  // The two steps of featureReportLength, apart so that the faults of single readers can come
  // between them. A descriptor already held is not read again.
  bool readDescriptor(PlatformHandle handle);
  std::optional<std::uint16_t> readLength(PlatformHandle handle);

 private:
  // Counts the step and says whether an injected failure takes it.
  bool injectedFailure(HidCall call);
  HidCallRecord& record(HidCall call, bool ok, const std::string& path = {});
  // The interface behind a handle while it is plugged in; null otherwise.
  SimulatedInterface* live(PlatformHandle handle);

  std::vector<HidCallRecord> log_;
  std::map<HidCall, std::vector<unsigned>> failures_;  // countdowns per kind of step
  std::map<PlatformHandle, std::string> handles_;
  std::set<PlatformHandle> descriptors_;  // the handles whose descriptor is held
  PlatformHandle nextHandle_ = 100;
  bool listing_ = false;
  int events_ = 0;
};

}  // namespace krv
