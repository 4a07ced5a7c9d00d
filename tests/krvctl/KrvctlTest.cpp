// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/krvctl/KrvctlTest.h"

#ifdef _WIN32
#include <windows.h>

#include "files/UserStoreWindows.h"
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "simulated/ReaderModel.h"
#include "tools/krvctl/Output.h"

namespace krv::ctl::test {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The keys of the window's store that krvctl reads.
const char* const kStoreKeys[] = {"File", "JIS2PWD"};

// The first call, without a buffer, returns the number of UTF-16 units; the second fills a string
// of that size. The length is passed explicitly, so no terminator is counted. A length of 0, as
// for an empty text, skips the second call and gives an empty string.
std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

const std::wstring kKeyCode = std::wstring(kUserStoreRegistryKey) + L"\\KeyCode";

// nullopt stands for a value that cannot be read as a string, an absent one above all.
// SetRegistryString takes the same form, so what is read here can be put back as it was: nullopt
// deletes, an empty string is written as one.
std::optional<std::wstring> RegistryString(const std::string& name) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kKeyCode.c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr,
                   nullptr, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // `bytes` counts the terminator: "ab" takes 6 bytes, so the buffer gets 6 / 2 + 1 = 4 units.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, kKeyCode.c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr,
                   value.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Cuts at the first NUL. Kept in the string, the terminators would count in size(), and writing
  // the value back would store them as part of it.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

// With the classic registry calls, as any program would, not with krvctl's own reader.
void SetRegistryString(const std::string& name, const std::optional<std::wstring>& value) {
  HKEY key = nullptr;
  // Opens the key, or creates it when the account has none yet. A failed ASSERT returns from this
  // function, so the calls below never get a null key.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeyCode.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (value) {
    // EXPECT and not ASSERT, so that a failure still reaches RegCloseKey. The size is in bytes
    // with the terminator: (2 + 1) * 2 = 6 for "ab".
    EXPECT_EQ(RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value->c_str()),
                             static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  } else {
    // The result is not checked: a value that was already absent is what the caller asked for.
    RegDeleteValueW(key, Wide(name).c_str());
  }
  RegCloseKey(key);
}
#endif

// The program's paths are UTF-8; a narrow path is in the ANSI code page on Windows.
fs::path Utf8Path(const std::string& path) {
  // A u8string makes the path constructor read the bytes as UTF-8 on either platform.
  return fs::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

std::string NewTemporaryFolder(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const fs::path folder = fs::temp_directory_path() / (prefix + suffix);
    std::error_code error;
    // True only when this call made the folder. A name already taken gives false and leads to the
    // next random one, so two test processes never share a folder.
    if (fs::create_directory(folder, error))
      return folder.string();
  }
  throw std::runtime_error("no temporary folder could be made");
}

void KrvctlTest::SetUp() {
  folder_ = NewTemporaryFolder("krvctl-test-");
  // WriteFile creates no folders, so the one that holds USB.ini must exist before StoreInWindow is
  // called.
  fs::create_directories(Path("config"));
#ifdef _WIN32
  // The registry is the account's: the test starts from an empty store and leaves it as it was.
  for (const char* name : kStoreKeys) {
    // The value is saved before it is cleared; in the other order TearDown would have nothing to
    // restore.
    savedStore_[name] = RegistryString(name);
    SetRegistryString(name, std::nullopt);
  }
#endif
}

void KrvctlTest::TearDown() {
  std::error_code error;
  // With an error code a failed removal does not throw, so the registry values below are still put
  // back.
  fs::remove_all(folder_, error);
#ifdef _WIN32
  for (const auto& [name, value] : savedStore_) SetRegistryString(name, value);
#endif
}

void KrvctlTest::StoreInWindow(const std::string& key, const std::string& value) const {
#ifdef _WIN32
  SetRegistryString(key, Wide(value));
#else
  // Quoted as Qt quotes a text with a comma, which would otherwise make a list.
  const bool quoted = value.find(',') != std::string::npos;
  // The file is written anew, so on Linux a second call drops the key of the first; the registry
  // keeps both. The value a,b becomes key="a,b".
  WriteFile("config/USB.ini",
            "[KeyCode]\n" + key + "=" + (quoted ? "\"" + value + "\"" : value) + "\n");
#endif
}

void KrvctlTest::WriteFile(const std::string& name, const std::string& bytes) const {
  // Binary, so that the line ends reach the file exactly as the test gives them.
  std::ofstream(Utf8Path(Path(name)), std::ios::binary) << bytes;
}

// A missing file reads as an empty text and not as an error; State then throws, since an empty
// text is not JSON.
std::string KrvctlTest::ReadFile(const std::string& name) const {
  std::ifstream in(Utf8Path(Path(name)), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool KrvctlTest::Exists(const std::string& name) const {
  return fs::exists(Utf8Path(Path(name)));
}

std::vector<std::string> KrvctlTest::FolderEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no particular order. The names include "config", which SetUp makes.
  std::sort(names.begin(), names.end());
  return names;
}

void KrvctlTest::WriteState(const Json& state, const std::string& name) const {
  WriteFile(name, state.dump(2));
}

Json KrvctlTest::State(const std::string& name) const {
  return Json::parse(ReadFile(name));
}

Json KrvctlTest::Reader(const std::string& name) const {
  return State(name)["readers"][0];
}

RunOptions KrvctlTest::WithStore(RunOptions options) const {
  // The per-user store lives in the test's folder, never in the account running the tests.
  options.env.emplace("XDG_CONFIG_HOME", Path("config"));
  // emplace keeps an entry the test has already set, so a test can still choose its own HOME or
  // XDG_CONFIG_HOME.
  options.env.emplace("HOME", folder_);
  return options;
}

Finished KrvctlTest::Simulated(const std::vector<std::string>& arguments,
                               RunOptions options) const {
  // The two options come first, so `arguments` may begin with further global options such as
  // --json, ahead of the command.
  std::vector<std::string> all = {"--simulated", Path("state.json")};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunKrvctl(all, WithStore(std::move(options)));
}

Finished KrvctlTest::Run(const std::vector<std::string>& arguments, RunOptions options) const {
  return RunKrvctl(arguments, WithStore(std::move(options)));
}

std::string SettingsFile(const std::map<std::string, std::string>& changes) {
  // A vector of pairs keeps the order written here, where a map would sort the keys.
  static const std::vector<std::pair<std::string, std::string>> kInitial = {
      {"PP", ""},        {"PS", "<CR>"},       {"TK1P", ""},
      {"TK1S", ""},      {"TK2P", ""},         {"TK2S", ""},
      {"JIS2P", ""},     {"JIS2S", ""},        {"TK1M", "2"},
      {"TK2M", "2"},     {"JIS2M", "2"},       {"OO", "0"},
      {"TK1SC", "1"},    {"TK1Len", "76"},     {"TK2SC", "1"},
      {"TK2Len", "37"},  {"JIS2SC", "1"},      {"JIS2Len", "37"},
      {"TK1SS", "%"},    {"TK1ES", "?"},       {"TK2SS", ";"},
      {"TK2ES", "?"},    {"JIS2SS", "*"},      {"JIS2ES", "?"},
      {"TK1ErrMsg", ""}, {"TK2ErrMsg", ""},    {"JIS2ErrMsg", ""},
      {"OKPrefix", ""},  {"FailedPrefix", ""}, {"JIS2Prohibit", "10000"},
      {"L", "0"}};
  std::string file;
  for (const auto& [key, value] : kInitial) {
    // Only keys of the list are looked up, so a misspelt key in `changes` has no effect. {{"PP",
    // "changed"}} makes the first line "PP:changed" and leaves the rest as listed.
    const auto change = changes.find(key);
    file += key + ":" + (change == changes.end() ? value : change->second) + "\r\n";
  }
  return file;
}

std::string RecordHex(const std::map<std::size_t, int>& bytes) {
  // The same initial values as in SettingsFile: three modes, six sentinels, OO, then an SC and Len
  // pair per track. Unchanged they give 020202253f3b3f2a3f00014c01250125, where 4c is 76 and 25 is
  // both '%' and 37.
  int record[16] = {2, 2, 2, '%', '?', ';', '?', '*', '?', 0, 1, 76, 1, 37, 1, 37};
  // The index must be below 16 and the value from 0 to 255, as `digits` has room for two digits
  // and the NUL.
  for (const auto& [index, value] : bytes) record[index] = value;
  std::string hex;
  for (const int byte : record) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

std::string Record(const Json& reader) {
  if (!reader.contains("record"))
    return Hex(ReaderModel().record);
  return reader["record"].get<std::string>();
}

std::vector<std::string> Strings(const Json& reader) {
  if (!reader.contains("strings")) {
    // A named object, because both iterators must come from the same model.
    const ReaderModel factoryFresh;
    return {factoryFresh.strings.begin(), factoryFresh.strings.end()};
  }
  return reader["strings"].get<std::vector<std::string>>();
}

}  // namespace krv::ctl::test
