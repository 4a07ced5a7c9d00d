// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated/SimulatedFaults.h"

#include <algorithm>

namespace krv {

// Puts failures of single readers in front of the simulated host. A call on a reader first runs
// down the countdowns set for its path and, when one reaches its end, reports failure without
// passing that step on, so the host neither counts nor logs it. Since later calls bring only a
// handle, open notes the path behind each handle and close forgets it. Feature reports that
// succeed also run down the reader's unplug count, which takes the interface away in the host
// itself.
bool SimulatedFaults::Fails(const std::string& path, HidCall call) {
  const auto reader = faults_.find(path);
  if (reader == faults_.end())
    return false;
  const auto calls = reader->second.failOnCall.find(call);
  if (calls == reader->second.failOnCall.end())
    return false;
  bool fails = false;
  // No early return: with [3, 7] the third call must also move the second countdown, or that one
  // would hit at the eighth call. A spent countdown stays in the list at 0 and is passed over, so
  // it cannot wrap around.
  for (unsigned& countdown : calls->second) {
    if (countdown > 0 && --countdown == 0)
      fails = true;
  }
  return fails;
}

void SimulatedFaults::Answered(const std::string& path) {
  const auto reader = faults_.find(path);
  if (reader == faults_.end() || !reader->second.unplugAfterCalls)
    return;
  unsigned& left = *reader->second.unplugAfterCalls;
  // With a count of 2 the second report still succeeds and the reader is gone for the next call. A
  // count that starts at 0 never unplugs.
  if (left > 0 && --left == 0)
    host_.unplug(path);
}

std::string SimulatedFaults::PathOf(PlatformHandle handle) const {
  const auto it = handles_.find(handle);
  return it == handles_.end() ? std::string() : it->second;
}

PlatformHandle SimulatedFaults::open(const std::string& path, OpenAccess access) {
  if (Fails(path, HidCall::Open))
    return kNoHandle;
  const PlatformHandle handle = host_.open(path, access);
  if (handle != kNoHandle)
    handles_[handle] = path;
  return handle;
}

void SimulatedFaults::close(PlatformHandle handle) {
  handles_.erase(handle);
  host_.close(handle);
}

std::optional<HidIds> SimulatedFaults::ids(PlatformHandle handle) {
  if (Fails(PathOf(handle), HidCall::Ids))
    return std::nullopt;
  return host_.ids(handle);
}

// A reader's fault may take either step of the host's, each counted as the host counts it: the
// length is read only once the descriptor has been had.
std::optional<std::uint16_t> SimulatedFaults::featureReportLength(PlatformHandle handle) {
  const std::string path = PathOf(handle);
  if (Fails(path, HidCall::ReadDescriptor) || !host_.readDescriptor(handle))
    return std::nullopt;
  if (Fails(path, HidCall::ReadLength))
    return std::nullopt;
  return host_.readLength(handle);
}

bool SimulatedFaults::setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  const std::string path = PathOf(handle);
  if (Fails(path, HidCall::SetFeature))
    return false;
  const bool ok = host_.setFeature(handle, report, length);
  // Only reports that succeeded count towards the unplugging.
  if (ok)
    Answered(path);
  return ok;
}

bool SimulatedFaults::getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  const std::string path = PathOf(handle);
  if (Fails(path, HidCall::GetFeature))
    return false;
  const bool ok = host_.getFeature(handle, report, length);
  if (ok)
    Answered(path);
  return ok;
}

}  // namespace krv
