// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <setupapi.h>

// The HID library's header declares its functions without C linkage; unwrapped, the calls look
// for C++-mangled names that hid.dll does not export.
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "device/WindowsHidPlatform.h"

namespace krv {

// Windows checks the size field of each structure it is handed against its own idea of that size,
// which differs between 32-bit and 64-bit processes. A header that disagreed would make every
// search fail at run time; here it stops the build instead.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == (sizeof(void*) == 8 ? 32 : 28));
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == (sizeof(void*) == 8 ? 8 : 5));
static_assert(sizeof(HIDD_ATTRIBUTES) == 12);

static_assert(sizeof(HANDLE) <= sizeof(PlatformHandle), "a HANDLE must fit a PlatformHandle");

namespace {

// INVALID_HANDLE_VALUE is the pointer with all bits set, so the plain conversion already maps it
// onto kNoHandle; the checks keep that mapping explicit should either side ever change.
PlatformHandle ToPlatformHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE)
    return kNoHandle;
  return reinterpret_cast<PlatformHandle>(handle);
}

HANDLE ToHandle(PlatformHandle handle) {
  if (handle == kNoHandle)
    return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(handle);
}

// The device path inside a detail buffer, up to its first NUL. The buffer always ends in a zero
// byte of its own, so the search stops inside it even if the call wrote no terminator.
std::string DevicePathIn(const std::vector<BYTE>& buffer) {
  constexpr std::size_t kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
  if (buffer.size() <= kPathOffset)
    return {};
  const auto begin = buffer.begin() + kPathOffset;
  const auto end = std::find(begin, buffer.end(), BYTE{0});
  return std::string(begin, end);
}

// Destroys the interface set at the end of its listing, whichever way the listing ends.
class InterfaceSet {
 public:
  explicit InterfaceSet(HDEVINFO set) : set_(set) {}
  ~InterfaceSet() { SetupDiDestroyDeviceInfoList(set_); }
  InterfaceSet(const InterfaceSet&) = delete;
  InterfaceSet& operator=(const InterfaceSet&) = delete;
  HDEVINFO get() const { return set_; }

 private:
  HDEVINFO set_;
};

// Interface number `index` of the set; nullopt when there is none, which ends the listing.
std::optional<InterfaceEntry> InterfaceAt(HDEVINFO set, GUID& guid, DWORD index) {
  SP_DEVICE_INTERFACE_DATA interfaceData{};
  interfaceData.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
  if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &interfaceData))
    return std::nullopt;

  // Asked without a buffer, the call must fail for want of one and say how much it needs; any
  // other outcome leaves no path to take.
  DWORD required = 0;
  if (SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, nullptr, 0, &required, nullptr) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return InterfaceEntry{InterfaceEntry::Kind::Skip, {}};
  }

  // cbSize is the size of the structure's fixed part in this process (5 for 32-bit, 8 for
  // 64-bit), not of the whole buffer; SetupAPI rejects any other value. The buffer is never
  // smaller than that fixed part, however small a size the first call claimed.
  const std::size_t bufferSize =
      std::max<std::size_t>(std::size_t{required} + 1, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
  std::vector<BYTE> buffer(bufferSize, 0);
  const DWORD fixedPartSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  std::memcpy(buffer.data() + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, cbSize), &fixedPartSize,
              sizeof fixedPartSize);
  DWORD written = 0;
  // Whatever this call answers, the path is read from the buffer: a failed call leaves it empty.
  (void)SetupDiGetDeviceInterfaceDetailA(
      set, &interfaceData, reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data()),
      required, &written, nullptr);
  return InterfaceEntry{InterfaceEntry::Kind::Path, DevicePathIn(buffer)};
}

}  // namespace

WindowsHidPlatform::~WindowsHidPlatform() {
  closeEvent();
}

bool WindowsHidPlatform::startLink() {
  closeEvent();
  event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event_ != nullptr;
}

void WindowsHidPlatform::closeEvent() {
  if (event_ == nullptr)
    return;
  CloseHandle(event_);
  event_ = nullptr;
}

// The set is a snapshot taken when the listing starts; each interface's path is asked for only
// when the previous one has been dealt with.
bool WindowsHidPlatform::listInterfaces(const InterfaceVisitor& visit) {
  GUID guid;
  HidD_GetHidGuid(&guid);
  const HDEVINFO handle =
      SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  const InterfaceSet set(handle);
  for (DWORD index = 0;; ++index) {
    const std::optional<InterfaceEntry> entry = InterfaceAt(set.get(), guid, index);
    if (!entry || visit(*entry) == ListingStep::Stop)
      break;
  }
  return true;
}

PlatformHandle WindowsHidPlatform::open(const std::string& path, OpenAccess access) {
  // Marked inheritable; the program starts no child process, so the handle never reaches another
  // one.
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof(SECURITY_ATTRIBUTES);
  security.lpSecurityDescriptor = nullptr;
  security.bInheritHandle = TRUE;
  const DWORD desiredAccess = access == OpenAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : 0;
  const HANDLE handle = CreateFileA(path.c_str(), desiredAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &security, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  return ToPlatformHandle(handle);
}

// The handle first, then the preparsed data taken from it.
void WindowsHidPlatform::close(PlatformHandle handle) {
  if (handle == kNoHandle)
    return;
  CloseHandle(ToHandle(handle));
  const auto held = preparsedData_.find(handle);
  if (held == preparsedData_.end())
    return;
  HidD_FreePreparsedData(static_cast<PHIDP_PREPARSED_DATA>(held->second));
  preparsedData_.erase(held);
}

std::optional<HidIds> WindowsHidPlatform::ids(PlatformHandle handle) {
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof(HIDD_ATTRIBUTES);
  if (!HidD_GetAttributes(ToHandle(handle), &attributes))
    return std::nullopt;
  return HidIds{attributes.VendorID, attributes.ProductID};
}

std::optional<std::uint16_t> WindowsHidPlatform::featureReportLength(PlatformHandle handle) {
  auto held = preparsedData_.find(handle);
  if (held == preparsedData_.end()) {
    PHIDP_PREPARSED_DATA data = nullptr;
    // The HID library reads through the pointer without checking it: a call that claims success
    // but hands out none has failed as well.
    if (!HidD_GetPreparsedData(ToHandle(handle), &data) || data == nullptr)
      return std::nullopt;
    held = preparsedData_.emplace(handle, data).first;
  }
  HIDP_CAPS caps{};
  // Any status but plain success (including the informational ones) leaves the capabilities
  // unusable.
  if (HidP_GetCaps(static_cast<PHIDP_PREPARSED_DATA>(held->second), &caps) != HIDP_STATUS_SUCCESS)
    return std::nullopt;
  return caps.FeatureReportByteLength;
}

bool WindowsHidPlatform::setFeature(PlatformHandle handle, std::uint8_t* report,
                                    std::size_t length) {
  // The call takes a ULONG; a longer length would be cut short silently, so it is refused.
  if (length > std::numeric_limits<ULONG>::max())
    return false;
  return HidD_SetFeature(ToHandle(handle), report, static_cast<ULONG>(length)) != FALSE;
}

bool WindowsHidPlatform::getFeature(PlatformHandle handle, std::uint8_t* report,
                                    std::size_t length) {
  if (length > std::numeric_limits<ULONG>::max())
    return false;
  // Unlike hidraw, the call tells only success or failure, not how many bytes the device sent,
  // so a short reply cannot be told apart here.
  return HidD_GetFeature(ToHandle(handle), report, static_cast<ULONG>(length)) != FALSE;
}

}  // namespace krv
