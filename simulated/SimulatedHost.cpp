// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated/SimulatedHost.h"

#include <algorithm>

#include "device/DeviceLink.h"
#include "device/FeatureReport.h"

namespace krv {

// Plays a set of HID interfaces in memory and answers the platform calls from it. A step that can
// be made to fail first runs down the injected failures of its kind, then looks at the interface's
// own flags, and then logs how it ended. open gives out a number kept with the path, and later
// calls go from handle to path to interface again, so an unplugged interface stops answering on
// handles already open. Feature reports end at the reader model behind the interface. Reading the
// length needs the descriptor first, which stays held until close.
SimulatedInterface& SimulatedHost::addReader(std::shared_ptr<ReaderModel> model,
                                             const std::string& path) {
  SimulatedInterface device;
  device.path = path;
  device.ids = {ReaderVendorId, ReaderProductId};
  device.featureReportLength = kReaderReportLength;
  device.reader = model ? std::move(model) : std::make_shared<ReaderModel>();
  return addInterface(std::move(device));
}

SimulatedInterface& SimulatedHost::addInterface(SimulatedInterface device) {
  // The number is the interface's index in the list, so it must be taken before the push: the
  // first one added becomes "sim:0".
  if (device.path.empty())
    device.path = "sim:" + std::to_string(interfaces.size());
  interfaces.push_back(std::move(device));
  // The reference points into the vector and is good only until the next interface is added, which
  // may move them all.
  return interfaces.back();
}

void SimulatedHost::addOtherDevices(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    SimulatedInterface device;
    // Product IDs run on from 0xC500, so the third device has 0xC502. With no reader model and a
    // report length of 0, these interfaces refuse every feature report.
    device.ids = {0x046D, static_cast<std::uint16_t>(0xC500 + i)};
    addInterface(std::move(device));
  }
}

SimulatedInterface* SimulatedHost::find(const std::string& path) {
  // The first match wins, so an interface added later under the same path is not reached by path.
  const auto it = std::find_if(interfaces.begin(), interfaces.end(),
                               [&](const SimulatedInterface& d) { return d.path == path; });
  return it == interfaces.end() ? nullptr : &*it;
}

// Takes the first interface in the list that has a model, whether it is plugged in or not.
std::shared_ptr<ReaderModel> SimulatedHost::reader() const {
  for (const SimulatedInterface& d : interfaces) {
    if (d.reader)
      return d.reader;
  }
  return nullptr;
}

void SimulatedHost::unplug(const std::string& path) {
  // Only the flag changes. Open handles stay in the table and count as open until they are closed,
  // and they work again once the interface is plugged back. An unknown path is ignored.
  if (SimulatedInterface* d = find(path))
    d->present = false;
}

void SimulatedHost::plug(const std::string& path) {
  if (SimulatedInterface* d = find(path))
    d->present = true;
}

void SimulatedHost::failNth(HidCall call, unsigned n) {
  // A countdown of 0 could never hit, as 0 means spent, so it is not stored. Repeated calls add
  // countdowns side by side: 1 and 3 fail the next step and the third.
  if (n > 0)
    failures_[call].push_back(n);
}

std::size_t SimulatedHost::count(HidCall call) const {
  // Failed steps are logged too, so they are in the count.
  return static_cast<std::size_t>(std::count_if(
      log_.begin(), log_.end(), [call](const HidCallRecord& r) { return r.call == call; }));
}

std::vector<HidCallRecord> SimulatedHost::calls(HidCall call) const {
  std::vector<HidCallRecord> out;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(out),
               [call](const HidCallRecord& r) { return r.call == call; });
  return out;
}

// Callers ask this before they look at any other reason to fail, so a step that would have failed
// anyway still uses up its turn.
bool SimulatedHost::injectedFailure(HidCall call) {
  const auto it = failures_.find(call);
  if (it == failures_.end())
    return false;
  bool fails = false;
  // All countdowns move on each step, even after one has hit: [2, 5] becomes [1, 4], then fails
  // and keeps [3].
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
  // Callers fill in the fields of their kind of step through this reference, which holds only
  // until the next record is added.
  return log_.back();
}

SimulatedInterface* SimulatedHost::live(PlatformHandle handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end())
    return nullptr;
  // The interface is looked up by path each time, as a kept pointer would dangle once the list
  // grows.
  SimulatedInterface* d = find(it->second);
  return d && d->present ? d : nullptr;
}

bool SimulatedHost::startLink() {
  // The event of an earlier connection goes first, as the system backends close theirs.
  if (events_ > 0)
    --events_;
  const bool injected = injectedFailure(HidCall::StartLink);
  const bool ok = !eventFails && !injected;
  record(HidCall::StartLink, ok);
  if (ok)
    ++events_;
  return ok;
}

bool SimulatedHost::listInterfaces(const InterfaceVisitor& visit) {
  const bool injected = injectedFailure(HidCall::ListInterfaces);
  const bool ok = !listingFails && !injected;
  // A listing that fails to start leaves this one record, with no look-ups and no end after it.
  record(HidCall::ListInterfaces, ok);
  if (!ok)
    return false;
  // A snapshot, as the system takes one when its listing starts: an interface plugged in or out
  // meanwhile shows only in the next listing.
  std::vector<std::string> present;
  for (const SimulatedInterface& d : interfaces) {
    if (d.present)
      present.push_back(d.path);
  }
  listing_ = true;
  for (unsigned index = 0;; ++index) {
    // Counted before the index is checked, so the last look-up, which finds nothing, uses up a
    // turn as well. With two interfaces present a full listing takes three turns, and a failure
    // set for the fourth hits the first look-up of the next listing.
    const bool pathFails = injectedFailure(HidCall::InterfaceAt);
    if (index >= present.size()) {
      record(HidCall::InterfaceAt, false).index = index;
      break;
    }
    // The listener may have changed the list since the snapshot, so this can be null; the path
    // from the snapshot is still handed out then.
    const SimulatedInterface* d = find(present[index]);
    InterfaceEntry entry;
    // A failed path query does not end the listing: the listener gets an entry to skip, without a
    // path, and the next index follows.
    entry.kind = pathFails || (d && d->pathQueryFails) ? InterfaceEntry::Kind::Skip
                                                       : InterfaceEntry::Kind::Path;
    if (entry.kind == InterfaceEntry::Kind::Path)
      entry.path = present[index];
    record(HidCall::InterfaceAt, entry.kind == InterfaceEntry::Kind::Path, entry.path).index =
        index;
    if (visit(entry) == ListingStep::Stop)
      break;
  }
  record(HidCall::ListingEnd, true);
  listing_ = false;
  return true;
}

PlatformHandle SimulatedHost::open(const std::string& path, OpenAccess access) {
  const bool injected = injectedFailure(HidCall::Open);
  const SimulatedInterface* d = find(path);
  bool ok = d && d->present && !injected;
  // The two kinds of access are allowed separately, so an interface can refuse reading and writing
  // and still open without access.
  if (ok)
    ok = access == OpenAccess::ReadWrite ? d->opensReadWrite : d->opensWithoutAccess;
  record(HidCall::Open, ok, path).access = access;
  if (!ok)
    return kNoHandle;
  // Numbers are not used twice, so a handle that was closed does not come to mean a later
  // interface.
  const PlatformHandle handle = nextHandle_++;
  handles_[handle] = path;
  return handle;
}

void SimulatedHost::close(PlatformHandle handle) {
  const auto it = handles_.find(handle);
  // Copied before the entry is erased, because the record of the released descriptor below still
  // needs it. The lookup does not ask whether the interface is plugged in, so handles of unplugged
  // ones close normally; an unknown handle is logged as a failed close.
  const std::string path = it != handles_.end() ? it->second : "";
  record(HidCall::Close, it != handles_.end(), path);
  if (it != handles_.end())
    handles_.erase(it);
  if (descriptors_.erase(handle) > 0)
    record(HidCall::ReleaseDescriptor, true, path);
}

std::optional<HidIds> SimulatedHost::ids(PlatformHandle handle) {
  const bool injected = injectedFailure(HidCall::Ids);
  const SimulatedInterface* d = live(handle);
  const bool ok = d && !d->idsFail && !injected;
  record(HidCall::Ids, ok, d ? d->path : "");
  if (!ok)
    return std::nullopt;
  return d->ids;
}

std::optional<std::uint16_t> SimulatedHost::featureReportLength(PlatformHandle handle) {
  if (!readDescriptor(handle))
    return std::nullopt;
  return readLength(handle);
}

bool SimulatedHost::readDescriptor(PlatformHandle handle) {
  // A held descriptor answers without a log record or a failure turn, even if the interface has
  // been unplugged since.
  if (descriptors_.contains(handle))
    return true;
  const bool injected = injectedFailure(HidCall::ReadDescriptor);
  const SimulatedInterface* d = live(handle);
  const bool ok = d && !d->descriptorFails && !injected;
  record(HidCall::ReadDescriptor, ok, d ? d->path : "");
  if (ok)
    descriptors_.insert(handle);
  return ok;
}

std::optional<std::uint16_t> SimulatedHost::readLength(PlatformHandle handle) {
  const bool injected = injectedFailure(HidCall::ReadLength);
  // Goes past live() on purpose of the held descriptor: the length comes from what was already
  // read, so it can still be had after the interface is unplugged. Without a held descriptor it
  // fails.
  const auto it = handles_.find(handle);
  const SimulatedInterface* d =
      it != handles_.end() && descriptors_.contains(handle) ? find(it->second) : nullptr;
  const bool ok = d && !d->lengthFails && !injected;
  record(HidCall::ReadLength, ok, d ? d->path : "");
  if (!ok)
    return std::nullopt;
  return d->featureReportLength;
}

bool SimulatedHost::setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  const bool injected = injectedFailure(HidCall::SetFeature);
  SimulatedInterface* d = live(handle);
  // As on Windows, a report must be exactly the device's feature-report length.
  bool ok = d && d->reader && length == d->featureReportLength && length > 0 &&
            report[kReportIdByte] == 0 && !injected;
  // The model gets the report without its ID byte, so one byte less than the length; it can still
  // refuse the report, and then the whole call fails.
  if (ok)
    ok = d->reader->setReport(std::span<const std::uint8_t>(report + 1, length - 1));
  HidCallRecord& r = record(HidCall::SetFeature, ok, d ? d->path : "");
  // The bytes are logged even when the send failed, so `report` must hold `length` bytes in any
  // case.
  r.report.assign(report, report + length);
  return ok;
}

bool SimulatedHost::getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  const bool injected = injectedFailure(HidCall::GetFeature);
  SimulatedInterface* d = live(handle);
  const bool ok = d && d->reader && length == d->featureReportLength && length > 0 && !injected;
  if (ok) {
    const std::vector<std::uint8_t> reply = d->reader->getReport();
    report[kReportIdByte] = 0;
    // The reply is fitted to the report after the ID byte: two reply bytes in a report of 5 give
    // 0, both bytes, 0, 0, and a reply that is too long is cut.
    for (std::size_t i = 1; i < length; ++i) report[i] = i - 1 < reply.size() ? reply[i - 1] : 0;
  }
  HidCallRecord& r = record(HidCall::GetFeature, ok, d ? d->path : "");
  // On failure the caller's buffer was not written, so there is nothing to log.
  if (ok)
    r.report.assign(report, report + length);
  return ok;
}

std::vector<std::string> SimulatedHost::openPaths() const {
  std::vector<std::string> paths;
  // Handles rise with each open, so the paths come in the order they were first opened among those
  // still held. Unplugged interfaces stay in until closed.
  for (const auto& [handle, path] : handles_) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(path);
  }
  return paths;
}

}  // namespace krv
