// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/UserStoreWindows.h"

#include <windows.h>

#include <shlobj.h>

#include "files/IniText.h"
#include "files/UserStore.h"

namespace krv {
namespace {

// A registry value far longer than any path is a mistake (or worse), not a layout file name.
constexpr DWORD kMaxRegistryValueBytes = 64 * 1024;

// A lone surrogate makes the conversion fail instead of becoming U+FFFD, so a damaged text is
// never passed off as a good one. Empty text is answered first because the API rejects a length of
// 0, which would look like that failure.
std::optional<std::string> Utf8(std::wstring_view text) {
  if (text.empty())
    return std::string();
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0)
    return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), length, nullptr,
                      nullptr);
  return out;
}

// The counterpart of Utf8, equally strict: bad UTF-8 gives nullopt, not a changed text. As the
// length is passed explicitly, NULs inside the text are converted too, and
// WriteUserStoreRegistryValue relies on that to find them.
std::optional<std::wstring> Wide(std::string_view text) {
  if (text.empty())
    return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0)
    return std::nullopt;
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), length);
  return out;
}

std::string KeyName() {
  return "HKEY_CURRENT_USER\\" + Utf8(kUserStoreRegistryKey).value_or("");
}

// For section "KeyCode" and key "File" the message names HKEY_CURRENT_USER\Software\VB and VBA
// Program Settings\USB\KeyCode, value "File".
std::string ValueName(std::string_view section, std::string_view key) {
  return KeyName() + "\\" + std::string(section) + ", value \"" + std::string(key) + "\"";
}

// REG_SZ has no case because the caller asks only about values of another type.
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

// The section's key below the store's; nullopt for a name that is no UTF-8.
std::optional<std::wstring> SectionKey(std::string_view section) {
  const std::optional<std::wstring> name = Wide(section);
  if (!name)
    return std::nullopt;
  return std::wstring(kUserStoreRegistryKey) + L"\\" + *name;
}

}  // namespace

std::optional<std::string> RegistryText(std::wstring_view value) {
  // A NUL ends the text, as it does for every program reading the value.
  value = value.substr(0, value.find(L'\0'));
  // Nothing comes back in two cases: the UTF-16 is broken, or the text starts with a single "@"
  // that is not "@String(...)". "@@home" gives "@home".
  const std::optional<std::string> text = Utf8(value);
  if (!text)
    return std::nullopt;
  return TextOfStoredString(*text);
}

std::string UserStoreRegistryName() {
  return "the registry key " + KeyName();
}

// Reads in two steps, first type and size, then the data, so that a wrong type or an excessive
// size is reported before a buffer is made. A value not found in the first step leaves the result
// as constructed, with no problem set: absence is not an error, unlike a refused read.
StoredText UserStoreRegistryValue(std::string_view section, std::string_view key) {
  StoredText result;
  const std::optional<std::wstring> subkey = SectionKey(section);
  const std::optional<std::wstring> name = Wide(key);
  // No program can have stored a value under a name that is no text.
  if (!subkey || !name)
    return result;
  const auto unreadable = [&](LSTATUS status) {
    result.problem =
        ValueName(section, key) + " cannot be read (error " + std::to_string(status) + ").";
    return result;
  };
  // The value may change between asking its size and reading it; a few tries settle that.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0;
    DWORD bytes = 0;
    // Any type is accepted here so that TypeName can name a wrong one, and RRF_NOEXPAND keeps a
    // REG_EXPAND_SZ value from being expanded on the way.
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, subkey->c_str(), name->c_str(),
                                  RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
      return result;
    if (status != ERROR_SUCCESS)
      return unreadable(status);
    // Set before the checks below, so that a value which exists but cannot be used is not taken
    // for a missing one.
    result.present = true;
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
    // The API counts bytes, the buffer UTF-16 units: a value of 64 bytes gets 64 / 2 + 2 = 34
    // units, offered as 68 bytes.
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    // Now only REG_SZ is accepted. A value that has grown past the buffer or changed its type
    // since the first call fails with one of the two codes below, and the next attempt asks for
    // type and size afresh.
    status = RegGetValueW(HKEY_CURRENT_USER, subkey->c_str(), name->c_str(), RRF_RT_REG_SZ, &type,
                          buffer.data(), &got);
    if (status == ERROR_MORE_DATA || status == ERROR_UNSUPPORTED_TYPE)
      continue;
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
      return result;
    if (status != ERROR_SUCCESS)
      return unreadable(status);
    // `got` is in bytes and includes the terminating NUL, which RegistryText cuts off.
    buffer.resize(got / sizeof(wchar_t));
    result.text = RegistryText(buffer);
    if (!result.text)
      result.problem = ValueName(section, key) + " is no text the utility stored.";
    return result;
  }
  // Reached only when all three attempts found the value changed between the two calls.
  result.problem = ValueName(section, key) + " kept changing while it was read.";
  return result;
}

bool WriteUserStoreRegistryValue(std::string_view section, std::string_view key,
                                 std::string_view value, std::string& error) {
  const std::optional<std::wstring> subkey = SectionKey(section);
  const std::optional<std::wstring> name = Wide(key);
  // The "@" is doubled before the conversion: "@home" is stored as "@@home", which RegistryText
  // turns back into "@home". Stored as it is, it would read back as no text.
  const std::optional<std::wstring> text = Wide(StoredStringOf(value));
  if (!subkey || !name || !text) {
    error = ValueName(section, key) + " cannot hold a text that is not valid UTF-8.";
    return false;
  }
  // A REG_SZ value ends at its first NUL: the rest would be lost without a word.
  if (text->find(L'\0') != std::wstring::npos) {
    error = ValueName(section, key) + " cannot hold a text with a NUL character.";
    return false;
  }
  HKEY handle = nullptr;
  // Opens the section's key or creates it along with any missing parent, so a first save needs no
  // preparation. The handle asks for no more than the right to set values.
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, subkey->c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) {
    // The size is in bytes and must count the terminating NUL: "abc" takes (3 + 1) * 2 = 8.
    status = RegSetValueExW(handle, name->c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text->c_str()),
                            static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    // Closed whether or not the value was set; `status` keeps the result of the write, so the
    // message below reports that error or the one from opening the key.
    RegCloseKey(handle);
  }
  if (status != ERROR_SUCCESS) {
    error = ValueName(section, key) + " cannot be written (error " + std::to_string(status) + ").";
    return false;
  }
  return true;
}

// Qt's system-wide INI folder on Windows is the machine-wide application data folder.
std::string SystemStoreFile() {
  PWSTR folder = nullptr;
  std::string path;
  if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder) == S_OK && folder)
    path = Utf8(folder).value_or("");
  CoTaskMemFree(folder);
  // An empty folder would give "\USB.ini", a file at the root of the current drive, so the usual
  // location stands in when the system names none or its name does not convert.
  if (path.empty())
    path = "C:\\ProgramData";
  return path + "\\USB.ini";
}

}  // namespace krv
