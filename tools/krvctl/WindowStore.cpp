#include "tools/krvctl/WindowStore.h"

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>
#endif

#include <cstdlib>
#include <vector>

#include "files/FileBytes.h"

namespace krv::ctl {
namespace {

constexpr std::string_view kStoreFileName = "USB.ini";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Qt's escapes: the C ones, \xHHHH for a character by number, \0 to \7 octal.
std::size_t Unescape(std::string_view value, std::size_t i, std::string& out) {
  static constexpr std::string_view kFrom = "abfnrtv\"?'\\";
  static constexpr std::string_view kTo = "\a\b\f\n\r\t\v\"?'\\";
  if (i >= value.size())
    return i;
  const char c = value[i];
  if (const std::size_t k = kFrom.find(c); k != std::string_view::npos) {
    out += kTo[k];
    return i + 1;
  }
  if (c == 'x') {
    char32_t code = 0;
    std::size_t j = i + 1;
    for (; j < value.size() && HexDigit(value[j]) >= 0; ++j)
      code = code * 16 + static_cast<char32_t>(HexDigit(value[j]));
    AppendUtf8(code, out);
    return j;
  }
  if (c >= '0' && c <= '7') {
    char32_t code = 0;
    std::size_t j = i;
    for (; j < value.size() && value[j] >= '0' && value[j] <= '7'; ++j)
      code = code * 8 + static_cast<char32_t>(value[j] - '0');
    AppendUtf8(code, out);
    return j;
  }
  // An unknown escape stands for the character itself.
  out += c;
  return i + 1;
}

// One value as Qt reads it back: quoted parts taken as they are, escapes resolved, blanks around
// unquoted parts dropped, ";" starting a comment. A "," outside quotes makes a list, which is no
// single text.
std::optional<std::string> UnescapedValue(std::string_view value) {
  std::string out;
  bool quoted = false;
  std::size_t unquotedEnd = 0;  // keeps trailing blanks of an unquoted part from counting
  for (std::size_t i = 0; i < value.size();) {
    const char c = value[i];
    if (c == '"') {
      quoted = !quoted;
      ++i;
      unquotedEnd = out.size();
      continue;
    }
    if (c == '\\') {
      i = Unescape(value, i + 1, out);
      unquotedEnd = out.size();
      continue;
    }
    if (!quoted && c == ';')
      break;
    if (!quoted && c == ',')
      return std::nullopt;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (!out.empty())
        out += c;
      ++i;
      continue;
    }
    out += c;
    ++i;
    unquotedEnd = out.size();
  }
  out.resize(unquotedEnd);
  // Qt marks its own types with "@" and doubles a text's leading "@".
  if (out.starts_with("@@"))
    return out.substr(1);
  if (out.starts_with("@"))
    return std::nullopt;
  return out;
}

}  // namespace

#ifdef _WIN32

namespace {

// A registry value far longer than any path is a mistake (or worse), not a layout file name.
constexpr DWORD kMaxRegistryValueBytes = 64 * 1024;

std::string Utf8(std::wstring_view text, bool* valid = nullptr) {
  if (valid)
    *valid = true;
  if (text.empty())
    return {};
  const int size = static_cast<int>(text.size());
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
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name.c_str(),
                                  RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes);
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
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name.c_str(), RRF_RT_REG_SZ, &type,
                          buffer.data(), &got);
    if (status == ERROR_MORE_DATA || status == ERROR_UNSUPPORTED_TYPE)
      continue;
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
      return result;
    if (status != ERROR_SUCCESS)
      return unreadable(status);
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
  CoTaskMemFree(folder);
  if (path.empty())
    path = "C:\\ProgramData";
  return path + "\\" + std::string(kStoreFileName);
}

#else

std::string UserStoreFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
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
  return {IniFileValue(UserStoreFile(), section, key), {}};
}

#endif

std::optional<std::string> IniValue(std::span<const std::uint8_t> file, std::string_view section,
                                    std::string_view key) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  // A copy: a section line continued after a backslash lives only as long as its line.
  std::string current;
  std::optional<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    // A value may go on to the next line after a backslash at the end. Each continuation drops
    // the backslash and adds the next line once, so a run of them grows the line linearly.
    std::string joined;
    if (line.ends_with('\\') && start < text.size()) {
      joined.assign(line);
      while (joined.ends_with('\\') && start < text.size()) {
        joined.pop_back();
        end = text.find('\n', start);
        if (end == std::string_view::npos)
          end = text.size();
        joined.append(Trimmed(text.substr(start, end - start)));
        start = end + 1;
      }
      line = joined;
    }
    if (line.empty() || line.front() == ';' || line.front() == '#')
      continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      current = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || current != section ||
        Trimmed(line.substr(0, equals)) != key) {
      continue;
    }
    // Qt takes the last of two equal keys.
    found = UnescapedValue(Trimmed(line.substr(equals + 1)));
  }
  return found;
}

std::optional<std::string> IniFileValue(const std::string& path, std::string_view section,
                                        std::string_view key) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path);
  if (!bytes)
    return std::nullopt;
  return IniValue(*bytes, section, key);
}

StoreValue RememberedLayoutFile() {
  StoreValue path = UserStoreValue("KeyCode", "File");
  if (path.text && path.text->empty())
    path.text.reset();
  return path;
}

}  // namespace krv::ctl
