// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated/SimulatedHost.h"

#include <algorithm>

#include "device/FeatureReport.h"
#include "device/USBIO.h"

namespace krv {

SimulatedInterface& SimulatedHost::addReader(std::shared_ptr<ReaderModel> model,
                                             const std::string& path) {
  SimulatedInterface device;
  device.path = path;
  device.ids = {ReaderVendorId, ReaderProductId};
  device.featureReportByteLength = kReaderReportLength;
  device.reader = model ? std::move(model) : std::make_shared<ReaderModel>();
  return addInterface(std::move(device));
}

SimulatedInterface& SimulatedHost::addInterface(SimulatedInterface device) {
  if (device.path.empty())
    device.path = "sim:" + std::to_string(interfaces.size());
  interfaces.push_back(std::move(device));
  return interfaces.back();
}

void SimulatedHost::addOtherDevices(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    SimulatedInterface device;
    device.ids = {0x046D, static_cast<std::uint16_t>(0xC500 + i)};
    addInterface(std::move(device));
  }
}

SimulatedInterface* SimulatedHost::find(const std::string& path) {
  const auto it = std::find_if(interfaces.begin(), interfaces.end(),
                               [&](const SimulatedInterface& d) { return d.path == path; });
  return it == interfaces.end() ? nullptr : &*it;
}

std::shared_ptr<ReaderModel> SimulatedHost::reader() const {
  for (const SimulatedInterface& d : interfaces) {
    if (d.reader)
      return d.reader;
  }
  return nullptr;
}

void SimulatedHost::unplug(const std::string& path) {
  if (SimulatedInterface* d = find(path))
    d->present = false;
}

void SimulatedHost::plug(const std::string& path) {
  if (SimulatedInterface* d = find(path))
    d->present = true;
}

void SimulatedHost::failNth(HidCall call, unsigned n) {
  if (n > 0)
    failures_[call].push_back(n);
}

std::size_t SimulatedHost::count(HidCall call) const {
  return static_cast<std::size_t>(std::count_if(
      log_.begin(), log_.end(), [call](const HidCallRecord& r) { return r.call == call; }));
}

std::vector<HidCallRecord> SimulatedHost::calls(HidCall call) const {
  std::vector<HidCallRecord> out;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(out),
               [call](const HidCallRecord& r) { return r.call == call; });
  return out;
}

bool SimulatedHost::injectedFailure(HidCall call) {
  const auto it = failures_.find(call);
  if (it == failures_.end())
    return false;
  bool fails = false;
  for (unsigned& countdown : it->second) {
    if (countdown > 0 && --countdown == 0)
      fails = true;
  }
  std::erase(it->second, 0u);
  return fails;
}

HidCallRecord& SimulatedHost::record(HidCall call, bool ok, const std::string& path) {
  HidCallRecord r;
  r.call = call;
  r.ok = ok;
  r.path = path;
  log_.push_back(std::move(r));
  return log_.back();
}

SimulatedInterface* SimulatedHost::live(PlatformHandle handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end())
    return nullptr;
  SimulatedInterface* d = find(it->second);
  return d && d->present ? d : nullptr;
}

bool SimulatedHost::createEvent() {
  const bool injected = injectedFailure(HidCall::CreateEvent);
  const bool ok = !eventFails && !injected;
  record(HidCall::CreateEvent, ok);
  if (ok)
    ++events_;
  return ok;
}

void SimulatedHost::closeEvent() {
  record(HidCall::CloseEvent, events_ > 0);
  if (events_ > 0)
    --events_;
}

bool SimulatedHost::openInterfaceSet() {
  const bool injected = injectedFailure(HidCall::OpenInterfaceSet);
  const bool ok = !interfaceSetFails && !injected;
  record(HidCall::OpenInterfaceSet, ok);
  enumerated_.clear();
  if (!ok)
    return false;
  for (const SimulatedInterface& d : interfaces) {
    if (d.present)
      enumerated_.push_back(d.path);
  }
  setOpen_ = true;
  return true;
}

InterfaceEntry SimulatedHost::interfaceAt(unsigned index) {
  const bool injected = injectedFailure(HidCall::InterfaceAt);
  InterfaceEntry entry;
  const bool exists = setOpen_ && index < enumerated_.size();
  if (exists) {
    const SimulatedInterface* d = find(enumerated_[index]);
    const bool pathFails = injected || (d && d->pathQueryFails);
    entry.kind = pathFails ? InterfaceEntry::Kind::Skip : InterfaceEntry::Kind::Path;
    if (!pathFails)
      entry.path = enumerated_[index];
  }
  record(HidCall::InterfaceAt, entry.kind == InterfaceEntry::Kind::Path, entry.path).index = index;
  return entry;
}

void SimulatedHost::closeInterfaceSet() {
  record(HidCall::CloseInterfaceSet, setOpen_);
  setOpen_ = false;
  enumerated_.clear();
}

PlatformHandle SimulatedHost::open(const std::string& path, OpenAccess access) {
  const bool injected = injectedFailure(HidCall::Open);
  const SimulatedInterface* d = find(path);
  bool ok = d && d->present && !injected;
  if (ok)
    ok = access == OpenAccess::ReadWrite ? d->opensReadWrite : d->opensWithoutAccess;
  record(HidCall::Open, ok, path).access = access;
  if (!ok)
    return kNoHandle;
  const PlatformHandle handle = nextHandle_++;
  handles_[handle] = path;
  return handle;
}

void SimulatedHost::closeHandle(PlatformHandle handle) {
  const auto it = handles_.find(handle);
  record(HidCall::CloseHandle, it != handles_.end(), it != handles_.end() ? it->second : "");
  if (it != handles_.end())
    handles_.erase(it);
}

std::optional<HidIds> SimulatedHost::attributes(PlatformHandle handle) {
  const bool injected = injectedFailure(HidCall::Attributes);
  const SimulatedInterface* d = live(handle);
  const bool ok = d && !d->attributesFail && !injected;
  record(HidCall::Attributes, ok, d ? d->path : "");
  if (!ok)
    return std::nullopt;
  return d->ids;
}

PreparsedHandle SimulatedHost::getPreparsedData(PlatformHandle handle) {
  const bool injected = injectedFailure(HidCall::GetPreparsedData);
  const SimulatedInterface* d = live(handle);
  const bool ok = d && !d->preparsedDataFails && !injected;
  record(HidCall::GetPreparsedData, ok, d ? d->path : "");
  if (!ok)
    return kNoPreparsedData;
  const PreparsedHandle data = nextHandle_++;
  preparsed_[data] = d->path;
  return data;
}

void SimulatedHost::freePreparsedData(PreparsedHandle data) {
  const auto it = preparsed_.find(data);
  record(HidCall::FreePreparsedData, it != preparsed_.end(),
         it != preparsed_.end() ? it->second : "");
  if (it != preparsed_.end())
    preparsed_.erase(it);
}

std::optional<std::uint16_t> SimulatedHost::featureReportByteLength(PreparsedHandle data) {
  const bool injected = injectedFailure(HidCall::FeatureReportByteLength);
  const auto it = preparsed_.find(data);
  const SimulatedInterface* d = it == preparsed_.end() ? nullptr : find(it->second);
  const bool ok = d && !d->capabilitiesFail && !injected;
  record(HidCall::FeatureReportByteLength, ok, d ? d->path : "");
  if (!ok)
    return std::nullopt;
  return d->featureReportByteLength;
}

bool SimulatedHost::setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  const bool injected = injectedFailure(HidCall::SetFeature);
  SimulatedInterface* d = live(handle);
  // As on Windows, a report must be exactly the device's feature-report length.
  bool ok = d && d->reader && length == d->featureReportByteLength && length > 0 &&
            report[kReportIdByte] == 0 && !injected;
  if (ok)
    ok = d->reader->setReport(std::span<const std::uint8_t>(report + 1, length - 1));
  HidCallRecord& r = record(HidCall::SetFeature, ok, d ? d->path : "");
  r.report.assign(report, report + length);
  return ok;
}

bool SimulatedHost::getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  const bool injected = injectedFailure(HidCall::GetFeature);
  SimulatedInterface* d = live(handle);
  const bool ok = d && d->reader && length == d->featureReportByteLength && length > 0 && !injected;
  if (ok) {
    const std::vector<std::uint8_t> reply = d->reader->getReport();
    report[kReportIdByte] = 0;
    for (std::size_t i = 1; i < length; ++i) report[i] = i - 1 < reply.size() ? reply[i - 1] : 0;
  }
  HidCallRecord& r = record(HidCall::GetFeature, ok, d ? d->path : "");
  if (ok)
    r.report.assign(report, report + length);
  return ok;
}

std::vector<std::string> SimulatedHost::openPaths() const {
  std::vector<std::string> paths;
  for (const auto& [handle, path] : handles_) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(path);
  }
  return paths;
}

}  // namespace krv
