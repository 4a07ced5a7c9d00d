// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/HidrawPlatform.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "device/ReportDescriptor.h"

namespace krv {
namespace {

constexpr std::string_view kNodePrefix = "hidraw";

// The number of a node name, or nullopt for anything that is not "hidraw<digits>".
std::optional<unsigned> NodeNumber(std::string_view name) {
  if (!name.starts_with(kNodePrefix) || name.size() == kNodePrefix.size())
    return std::nullopt;
  unsigned number = 0;
  const char* first = name.data() + kNodePrefix.size();
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last)
    return std::nullopt;
  return number;
}

int Fd(PlatformHandle handle) {
  return static_cast<int>(handle);
}

// ioctl retried when a signal interrupts it.
template <typename... Args>
int Ioctl(int fd, unsigned long request, Args... args) {
  int result;
  do {
    result = ::ioctl(fd, request, args...);
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

HidrawPlatform::HidrawPlatform(std::string sysClassDir, std::string devDir)
    : sysClassDir_(std::move(sysClassDir)), devDir_(std::move(devDir)) {}

HidrawPlatform::~HidrawPlatform() {
  closeEvent();
}

std::vector<std::string> HidrawPlatform::ListNodes(const std::string& sysClassDir) {
  std::vector<std::pair<unsigned, std::string>> nodes;
  std::error_code error;
  for (std::filesystem::directory_iterator it(sysClassDir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (const std::optional<unsigned> number = NodeNumber(name))
      nodes.emplace_back(*number, name);
  }
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::string> names;
  names.reserve(nodes.size());
  for (auto& node : nodes) names.push_back(std::move(node.second));
  return names;
}

bool HidrawPlatform::startLink() {
  closeEvent();
  eventFd_ = ::eventfd(0, EFD_CLOEXEC);
  return eventFd_ >= 0;
}

void HidrawPlatform::closeEvent() {
  if (eventFd_ >= 0)
    ::close(eventFd_);
  eventFd_ = -1;
}

// A host without the hidraw class (no HID devices, or the module not loaded) has no interfaces,
// as Windows gives an empty set on a machine without HID devices. The nodes are read once, when
// the listing starts, as Windows takes its snapshot of the set then.
bool HidrawPlatform::listInterfaces(const InterfaceVisitor& visit) {
  for (const std::string& name : ListNodes(sysClassDir_)) {
    if (visit({InterfaceEntry::Kind::Path, devDir_ + "/" + name}) == ListingStep::Stop)
      break;
  }
  return true;
}

PlatformHandle HidrawPlatform::open(const std::string& path, OpenAccess access) {
  const int flags = (access == OpenAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kNoHandle : PlatformHandle{fd};
}

void HidrawPlatform::close(PlatformHandle handle) {
  if (handle != kNoHandle)
    ::close(Fd(handle));
}

std::optional<HidIds> HidrawPlatform::ids(PlatformHandle handle) {
  hidraw_devinfo info{};
  if (Ioctl(Fd(handle), HIDIOCGRAWINFO, &info) < 0)
    return std::nullopt;
  // The kernel reports the IDs as signed 16-bit numbers.
  return HidIds{static_cast<std::uint16_t>(info.vendor), static_cast<std::uint16_t>(info.product)};
}

std::optional<std::uint16_t> HidrawPlatform::featureReportLength(PlatformHandle handle) {
  int size = 0;
  if (Ioctl(Fd(handle), HIDIOCGRDESCSIZE, &size) < 0 || size < 0 ||
      size > HID_MAX_DESCRIPTOR_SIZE) {
    return std::nullopt;
  }
  hidraw_report_descriptor descriptor{};
  descriptor.size = static_cast<__u32>(size);
  if (Ioctl(Fd(handle), HIDIOCGRDESC, &descriptor) < 0)
    return std::nullopt;
  return FeatureReportLength(std::span<const std::uint8_t>(descriptor.value, descriptor.size));
}

int HidrawPlatform::FeatureIoctl(int fd, unsigned long request, std::uint8_t* report) {
  return Ioctl(fd, request, report);
}

// Both directions count what the kernel says was moved: a report that went out or came back in
// part is a failed exchange, never one padded with zeros the device did not send.
bool HidrawPlatform::setFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  // The ioctl encodes the length in 14 bits.
  if (length == 0 || length > 0x3FFF)
    return false;
  const int sent = FeatureIoctl(Fd(handle), HIDIOCSFEATURE(length), report);
  return sent >= 0 && static_cast<std::size_t>(sent) >= length;
}

bool HidrawPlatform::getFeature(PlatformHandle handle, std::uint8_t* report, std::size_t length) {
  if (length == 0 || length > 0x3FFF)
    return false;
  const int received = FeatureIoctl(Fd(handle), HIDIOCGFEATURE(length), report);
  return received >= 0 && static_cast<std::size_t>(received) >= length;
}

}  // namespace krv
