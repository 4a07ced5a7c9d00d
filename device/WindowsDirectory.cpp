// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/WindowsDirectory.h"

#include <windows.h>

// The HID library's header declares its functions without C linkage (see the core's backend).
extern "C" {
#include <hidsdi.h>
}

#include <cctype>
#include <charconv>

namespace krv {
namespace {

// ERROR_NO_SUCH_DEVICE, which MinGW's headers lack: what an unplugged device's path answers.
constexpr DWORD kErrorNoSuchDevice = 433;

// Closes a handle at the end of its scope, whichever way the check ends.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE)
      CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The open the reader search makes first: read and write, shared with other programs.
HANDLE OpenForExchange(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

// An open without access: Windows grants it for any present HID device, so the IDs of keyboards
// and mice, which the system keeps for itself, can be asked for too.
HANDLE OpenForAttributes(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

std::optional<HidIds> AskIds(const std::string& path) {
  const OwnedHandle handle(OpenForAttributes(path));
  if (!handle.valid())
    return std::nullopt;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (!HidD_GetAttributes(handle.get(), &attributes))
    return std::nullopt;
  return HidIds{attributes.VendorID, attributes.ProductID};
}

std::optional<std::uint16_t> HexAfter(std::string_view lowered, std::string_view key) {
  const std::size_t at = lowered.find(key);
  if (at == std::string_view::npos || lowered.size() - at - key.size() < 4)
    return std::nullopt;
  const char* begin = lowered.data() + at + key.size();
  std::uint16_t value = 0;
  const auto [end, error] = std::from_chars(begin, begin + 4, value, 16);
  if (error != std::errc() || end != begin + 4)
    return std::nullopt;
  return value;
}

const char* ErrorName(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "ERROR_ACCESS_DENIED";
    case ERROR_SHARING_VIOLATION:
      return "ERROR_SHARING_VIOLATION";
    case ERROR_FILE_NOT_FOUND:
      return "ERROR_FILE_NOT_FOUND";
    case ERROR_PATH_NOT_FOUND:
      return "ERROR_PATH_NOT_FOUND";
    case ERROR_DEVICE_NOT_CONNECTED:
      return "ERROR_DEVICE_NOT_CONNECTED";
    case kErrorNoSuchDevice:
      return "ERROR_NO_SUCH_DEVICE";
    case ERROR_INVALID_NAME:
      return "ERROR_INVALID_NAME";
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<HidIds> ParseInterfacePathIds(std::string_view path) {
  std::string lowered(path);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::optional<std::uint16_t> vendor = HexAfter(lowered, "vid_");
  const std::optional<std::uint16_t> product = HexAfter(lowered, "pid_");
  if (!vendor || !product)
    return std::nullopt;
  return HidIds{*vendor, *product};
}

std::string WindowsErrorText(unsigned long error) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer ? std::string(buffer, length) : std::string();
  if (buffer)
    LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty())
    text = "Windows error";
  const char* name = ErrorName(error);
  return text + " (" + (name ? std::string(name) : "error " + std::to_string(error)) + ")";
}

std::vector<HidInterface> WindowsDirectory::Interfaces() {
  std::vector<HidInterface> interfaces;
  platform_.listInterfaces([&interfaces](const InterfaceEntry& entry) {
    // An interface without a path is skipped by the search as well.
    if (entry.kind == InterfaceEntry::Kind::Skip || entry.path.empty())
      return ListingStep::Next;
    std::optional<HidIds> ids = AskIds(entry.path);
    if (!ids)
      ids = ParseInterfacePathIds(entry.path);
    interfaces.push_back({entry.path, ids});
    return ListingStep::Next;
  });
  return interfaces;
}

OpenCheck WindowsDirectory::CheckOpen(const std::string& path) {
  const OwnedHandle handle(OpenForExchange(path));
  if (!handle.valid()) {
    const DWORD error = GetLastError();
    const std::string detail = WindowsErrorText(error);
    switch (error) {
      case ERROR_ACCESS_DENIED:
        return {OpenState::NoPermission, detail, NoPermissionFix()};
      case ERROR_SHARING_VIOLATION:
        return {OpenState::BusyOrFailing, detail, BusyFix(), true};
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_DEVICE_NOT_CONNECTED:
      case kErrorNoSuchDevice:
      case ERROR_INVALID_NAME:
        return {OpenState::Gone, detail, {}};
      default:
        return {OpenState::BusyOrFailing, detail, FailingFix()};
    }
  }
  // As on Linux, an open alone is not enough: the search also needs the feature report's length.
  PHIDP_PREPARSED_DATA data = nullptr;
  if (!HidD_GetPreparsedData(handle.get(), &data) || data == nullptr)
    return {OpenState::BusyOrFailing, "its report descriptor cannot be read", FailingFix()};
  HIDP_CAPS caps{};
  const bool capsRead = HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS;
  HidD_FreePreparsedData(data);
  if (!capsRead)
    return {OpenState::BusyOrFailing, "its report descriptor cannot be read", FailingFix()};
  if (caps.FeatureReportByteLength == 0)
    return {OpenState::BusyOrFailing, "it describes no feature report", FailingFix()};
  return {};
}

std::string WindowsDirectory::NoInterfacesMessage() const {
  return "No reader found: Windows lists no HID interfaces at all. Plug the reader in; the Device "
         "Manager shows whether Windows saw it.";
}

}  // namespace krv
