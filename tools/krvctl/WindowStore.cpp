/*
 * Fetches single text values from the per-user settings store and works out where that store and
 * its system-wide counterpart are. The platform is chosen at compile time: Windows asks the
 * registry and converts between UTF-8 and UTF-16 on the way, other systems hand the lookup to the
 * INI reader. RememberedLayoutFile sits on top of either through UserStoreValue. A result with
 * neither text nor problem means that nothing is stored, so callers have to look at both. Nothing
 * here writes to the store.
 */
#include "tools/krvctl/WindowStore.h"

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>
#endif

#include <cstdlib>
#include <vector>

namespace krv::ctl {
namespace {

constexpr std::string_view kStoreFileName = "USB.ini";

}  // namespace

#ifdef _WIN32

namespace {

// A registry value far longer than any path is a mistake (or worse), not a layout file name.
constexpr DWORD kMaxRegistryValueBytes = 64 * 1024;

// An empty result can mean empty text or a failed conversion; only the valid flag tells them
// apart. Text with half a surrogate pair fails as a whole instead of getting a replacement
// character.
std::string Utf8(std::wstring_view text, bool* valid = nullptr) {
  if (valid)
    *valid = true;
  if (text.empty())
    return {};
  const int size = static_cast<int>(text.size());
  // The first call only measures. As the length is passed in, no terminating NUL is counted: a
  // single é is one UTF-16 unit and gives a length of 2.
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) {
    if (valid)
      *valid = false;
    return {};
  }
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), length, nullptr,
                      nullptr);
  return out;
}

std::wstring Wide(std::string_view text) {
  if (text.empty())
    return {};
  const int size = static_cast<int>(text.size());
  // Without the strict flag, malformed UTF-8 is converted with replacement characters, unlike in
  // Utf8, which refuses bad input.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return out;
}

std::string ValueName(std::string_view section, std::string_view key) {
  return "HKEY_CURRENT_USER\\" + Utf8(kUserStoreRegistryKey) + "\\" + std::string(section) +
         ", value \"" + std::string(key) + "\"";
}

// REG_SZ has no case because the caller asks only about types it has turned down. A type not
// listed is shown by its number.
std::string TypeName(DWORD type) {
  switch (type) {
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_QWORD:
      return "REG_QWORD";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    default:
      return "type " + std::to_string(type);
  }
}

}  // namespace

std::optional<std::string> RegistryText(std::wstring_view value) {
  // A NUL ends the text, as it does for every program reading the value.
  value = value.substr(0, value.find(L'\0'));
  bool valid = true;
  std::string text = Utf8(value, &valid);
  if (!valid)
    return std::nullopt;
  // The doubled sign must be tested first, since such a text also starts with a single one:
  // "@@home" gives "@home", while "@home" gives no text.
  if (text.starts_with("@@"))
    return text.substr(1);
  if (text.starts_with("@"))
    return std::nullopt;
  return text;
}

std::string UserStoreName() {
  return "the registry key HKEY_CURRENT_USER\\" + Utf8(kUserStoreRegistryKey);
}

StoreValue UserStoreValue(std::string_view section, std::string_view key) {
  const std::wstring subkey = std::wstring(kUserStoreRegistryKey) + L"\\" + Wide(section);
  const std::wstring name = Wide(key);
  StoreValue result;
  const auto unreadable = [&](LSTATUS status) {
    result.problem =
        ValueName(section, key) + " cannot be read (error " + std::to_string(status) + ").";
    return result;
  };
  // The value may change between asking its size and reading it; a few tries settle that.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0;
    DWORD bytes = 0;
    // With no buffer this call gives only type and size. Accepting every type lets the message
    // below name a wrong one.
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name.c_str(),
                                  RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes);
    // A missing key or value is no problem: the result goes back with neither text nor problem.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
      return result;
    if (status != ERROR_SUCCESS)
      return unreadable(status);
    if (type != REG_SZ) {
      result.problem = ValueName(section, key) + " is no text (it is " + TypeName(type) + ").";
      return result;
    }
    if (bytes > kMaxRegistryValueBytes) {
      result.problem = ValueName(section, key) + " holds " + std::to_string(bytes) +
                       " bytes, far more than a file name.";
      return result;
    }
    // Room for a terminating NUL that the stored value may lack.
    std::wstring buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    // For 10 bytes the buffer has 5 + 2 units, so 14 bytes are offered.
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name.c_str(), RRF_RT_REG_SZ, &type,
                          buffer.data(), &got);
    // The value grew or changed its type since it was measured, so the next try measures it again.
    if (status == ERROR_MORE_DATA || status == ERROR_UNSUPPORTED_TYPE)
      continue;
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
      return result;
    if (status != ERROR_SUCCESS)
      return unreadable(status);
    // The size returned includes the terminating NUL, which RegistryText then cuts off.
    buffer.resize(got / sizeof(wchar_t));
    result.text = RegistryText(buffer);
    if (!result.text) {
      result.problem = ValueName(section, key) + " is no text the utility stored.";
    }
    return result;
  }
  result.problem = ValueName(section, key) + " kept changing while it was read.";
  return result;
}

// Qt's system-wide INI folder on Windows is the machine-wide application data folder.
std::string SystemStoreFile() {
  PWSTR folder = nullptr;
  std::string path;
  if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder) == S_OK && folder)
    path = Utf8(folder);
  // The folder string must be freed here even when the call failed; freeing null does nothing.
  CoTaskMemFree(folder);
  if (path.empty())
    path = "C:\\ProgramData";
  return path + "\\" + std::string(kStoreFileName);
}

#else

std::string UserStoreFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts: unset, empty or relative values fall through to the home folder.
  if (xdg && xdg[0] == '/')
    return std::string(xdg) + "/" + std::string(kStoreFileName);
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/" + std::string(kStoreFileName);
}

std::string SystemStoreFile() {
  return "/etc/xdg/" + std::string(kStoreFileName);
}

std::string UserStoreName() {
  return UserStoreFile();
}

StoreValue UserStoreValue(std::string_view section, std::string_view key) {
  return IniFileValue(UserStoreFile(), section, key);
}

#endif

StoreValue RememberedLayoutFile() {
  StoreValue path = UserStoreValue("KeyCode", "File");
  // An empty text counts as no choice. A problem is left in place, so a failed read still reaches
  // the caller.
  if (path.text && path.text->empty())
    path.text.reset();
  return path;
}

}  // namespace krv::ctl
