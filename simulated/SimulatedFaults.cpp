// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated/SimulatedFaults.h"

#include <algorithm>

namespace krv {

bool SimulatedFaults::Fails(const std::string& path, HidCall call) {
  const auto reader = faults_.find(path);
  if (reader == faults_.end())
    return false;
  const auto calls = reader->second.failOnCall.find(call);
  if (calls == reader->second.failOnCall.end())
    return false;
  bool fails = false;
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

void SimulatedFaults::closeHandle(PlatformHandle handle) {
  handles_.erase(handle);
  host_.closeHandle(handle);
}

std::optional<HidIds> SimulatedFaults::attributes(PlatformHandle handle) {
  if (Fails(PathOf(handle), HidCall::Attributes))
    return std::nullopt;
  return host_.attributes(handle);
}

PreparsedHandle SimulatedFaults::getPreparsedData(PlatformHandle handle) {
  const std::string path = PathOf(handle);
  if (Fails(path, HidCall::GetPreparsedData))
    return kNoPreparsedData;
  const PreparsedHandle data = host_.getPreparsedData(handle);
  if (data != kNoPreparsedData)
    preparsed_[data] = path;
  return data;
}

void SimulatedFaults::freePreparsedData(PreparsedHandle data) {
  preparsed_.erase(data);
  host_.freePreparsedData(data);
}

std::optional<std::uint16_t> SimulatedFaults::featureReportByteLength(PreparsedHandle data) {
  const auto it = preparsed_.find(data);
  if (it != preparsed_.end() && Fails(it->second, HidCall::FeatureReportByteLength))
    return std::nullopt;
  return host_.featureReportByteLength(data);
}

bool SimulatedFaults::setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  const std::string path = PathOf(handle);
  if (Fails(path, HidCall::SetFeature))
    return false;
  const bool ok = host_.setFeature(handle, report, length);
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
