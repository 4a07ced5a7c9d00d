// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/SysfsDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace krv {
namespace {

// Lists a Linux host's hidraw nodes with their IDs and tests whether one of them is usable.
// Listing reads only the uevent text in sysfs and parses the IDs out of it, while the check opens
// the device node itself, turns a failure into a state with a fix, and then asks for the feature
// report length. The two base directories are constructor arguments, so both steps can run on
// another tree.
constexpr std::string_view kHidIdKey = "HID_ID=";

// The whole of a small sysfs file; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {};
  std::string text;
  char buffer[512];
  for (;;) {
    // A read interrupted by a signal is retried; any other error ends the loop and keeps the text
    // read so far.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Parses into 32 bits because the kernel pads IDs to eight digits, then refuses values above
// 0xFFFF. The whole field must be hex digits: "0000001B" gives 0x1B, but a trailing character
// gives nullopt.
std::optional<std::uint16_t> HexField(std::string_view field) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() ||
      value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// On failure errno is that of the last open tried, and CheckOpen relies on it. Only a permission
// error leads to the second attempt; a missing or busy node would gain nothing from it.
int OpenLikeTheSearch(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // The search falls back to an open without write access, which still carries feature reports.
  if (fd < 0 && (errno == EACCES || errno == EPERM))
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return fd;
}

}  // namespace

std::optional<HidIds> ParseHidId(std::string_view uevent) {
  while (!uevent.empty()) {
    const std::size_t end = uevent.find('\n');
    std::string_view line = uevent.substr(0, end);
    // Moves past the line before looking at it, so the continue below cannot loop forever. A last
    // line without a newline leaves nothing to read.
    uevent = end == std::string_view::npos ? std::string_view() : uevent.substr(end + 1);
    if (!line.starts_with(kHidIdKey))
      continue;
    line.remove_prefix(kHidIdKey.size());
    const std::size_t first = line.find(':');
    // With no first colon this search finds none either, so one test afterwards covers both.
    const std::size_t second = line.find(':', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
      return std::nullopt;
    // In "0003:00000D3A:0000001B" the colons are at 4 and 13, so the vendor is the eight
    // characters from 5.
    const std::optional<std::uint16_t> vendor =
        HexField(line.substr(first + 1, second - first - 1));
    const std::optional<std::uint16_t> product = HexField(line.substr(second + 1));
    if (!vendor || !product)
      return std::nullopt;
    return HidIds{*vendor, *product};
  }
  return std::nullopt;
}

SysfsDirectory::SysfsDirectory(std::string sysClassDir, std::string devDir)
    : sysClassDir_(std::move(sysClassDir)), devDir_(std::move(devDir)) {}

std::vector<HidInterface> SysfsDirectory::Interfaces() {
  std::vector<HidInterface> interfaces;
  for (const std::string& node : HidrawPlatform::ListNodes(sysClassDir_)) {
    const std::string uevent = ReadSmallFile(sysClassDir_ + "/" + node + "/device/uevent");
    // A node whose uevent cannot be read or parsed is still listed, with no IDs, so it can be
    // chosen by its path.
    interfaces.push_back({devDir_ + "/" + node, ParseHidId(uevent)});
  }
  return interfaces;
}

OpenCheck SysfsDirectory::CheckOpen(const std::string& path) {
  const int fd = OpenLikeTheSearch(path);
  if (fd < 0) {
    // Saved at once, because later library calls may change errno.
    const int error = errno;
    const std::string detail = std::strerror(error);
    switch (error) {
      case EACCES:
      case EPERM:
        return {OpenState::NoPermission, detail, NoPermissionFix()};
      // Either the node is missing or the device behind it has left, so there is no fix to offer.
      case ENOENT:
      case ENODEV:
      case ENXIO:
        return {OpenState::Gone, detail, {}};
      case EBUSY:
        return {OpenState::BusyOrFailing, detail, BusyFix(), true};
      default:
        return {OpenState::BusyOrFailing, detail, FailingFix()};
    }
  }
  // Open is not enough: the search also needs the feature report's length from the report
  // descriptor, and a device that cannot give it is as useless as one that cannot be opened.
  OpenCheck check;
  const std::optional<std::uint16_t> length = platform_.featureReportLength(fd);
  ::close(fd);
  if (!length) {
    check = {OpenState::BusyOrFailing, "its report descriptor cannot be read", FailingFix()};
  } else if (*length == 0) {
    check = {OpenState::BusyOrFailing, "it describes no feature report", FailingFix()};
  }
  // If neither test above applied, this is still the default: Ready, with no detail and no fix.
  return check;
}

std::string SysfsDirectory::NoInterfacesMessage() const {
  std::error_code error;
  // A path that cannot be examined is treated like a missing one, since the error_code overload
  // returns false instead of throwing. The message after this block calls the directory empty
  // without looking, so call this only when Interfaces has returned nothing.
  if (!std::filesystem::is_directory(sysClassDir_, error)) {
    return "No reader found: this machine has no HID interfaces at all (" + sysClassDir_ +
           " does not exist: the hidraw driver is not loaded; `sudo modprobe hidraw`).";
  }
  return "No reader found: this machine has no HID interfaces at all (" + sysClassDir_ +
         " is empty). Plug the reader in; `dmesg | tail` shows whether the system saw it.";
}

}  // namespace krv
