// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/HidPlatform.h"
#include "simulated/ReaderModel.h"

namespace krv {

// Every platform call the simulated host answers, for the call log and for failure injection.
enum class HidCall {
  CreateEvent,
  CloseEvent,
  OpenInterfaceSet,
  InterfaceAt,
  CloseInterfaceSet,
  Open,
  CloseHandle,
  Attributes,
  GetPreparsedData,
  FreePreparsedData,
  FeatureReportByteLength,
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
  bool attributesFail = false;
  bool preparsedDataFails = false;
  bool capabilitiesFail = false;
  std::uint16_t featureReportByteLength = 0;
  std::shared_ptr<ReaderModel> reader;  // set only on the reader's interface
};

// A fake host: a list of HID interfaces, the reader among them or not, behind the platform
// interface. Every call is logged; any call can be made to fail; interfaces can be unplugged and
// plugged back; handles, preparsed data, the interface set and the event are accounted for, so a
// test can see that nothing was leaked.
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

  // The n-th call of that kind from now on (1 = the next one) fails.
  void failNth(HidCall call, unsigned n);
  bool eventFails = false;
  bool interfaceSetFails = false;

  const std::vector<HidCallRecord>& log() const { return log_; }
  std::size_t count(HidCall call) const;
  std::vector<HidCallRecord> calls(HidCall call) const;
  void clearLog() { log_.clear(); }

  std::size_t openHandles() const { return handles_.size(); }
  // The paths of the interfaces a program holds open, once each.
  std::vector<std::string> openPaths() const;
  std::size_t heldPreparsedData() const { return preparsed_.size(); }
  bool interfaceSetOpen() const { return setOpen_; }
  int eventsOpen() const { return events_; }

  std::vector<SimulatedInterface> interfaces;

  // HidPlatform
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
  // Logs the call and says whether an injected failure takes it.
  bool injectedFailure(HidCall call);
  HidCallRecord& record(HidCall call, bool ok, const std::string& path = {});
  // The interface behind a handle while it is plugged in; null otherwise.
  SimulatedInterface* live(PlatformHandle handle);

  std::vector<HidCallRecord> log_;
  std::map<HidCall, std::vector<unsigned>> failures_;  // countdowns per kind of call
  std::vector<std::string> enumerated_;                // snapshot of the open interface set
  std::map<PlatformHandle, std::string> handles_;
  std::map<PreparsedHandle, std::string> preparsed_;
  PlatformHandle nextHandle_ = 100;
  bool setOpen_ = false;
  int events_ = 0;
};

}  // namespace krv
