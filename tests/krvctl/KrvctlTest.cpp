#include "tests/krvctl/KrvctlTest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace krv::ctl::test {

namespace fs = std::filesystem;

void KrvctlTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "krvctl-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  fs::create_directories(Path("config"));
}

void KrvctlTest::TearDown() {
  std::error_code error;
  fs::remove_all(folder_, error);
}

void KrvctlTest::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string KrvctlTest::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool KrvctlTest::Exists(const std::string& name) const {
  return fs::exists(Path(name));
}

std::vector<std::string> KrvctlTest::FolderEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_))
    names.push_back(entry.path().filename().string());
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
  options.env.emplace("HOME", folder_);
  return options;
}

Finished KrvctlTest::Simulated(const std::vector<std::string>& arguments,
                               RunOptions options) const {
  std::vector<std::string> all = {"--simulated", Path("state.json")};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunKrvctl(all, WithStore(std::move(options)));
}

Finished KrvctlTest::Run(const std::vector<std::string>& arguments, RunOptions options) const {
  return RunKrvctl(arguments, WithStore(std::move(options)));
}

std::string SettingsFile(const std::map<std::string, std::string>& changes) {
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
    const auto change = changes.find(key);
    file += key + ":" + (change == changes.end() ? value : change->second) + "\r\n";
  }
  return file;
}

std::string RecordHex(const std::map<std::size_t, int>& bytes) {
  int record[16] = {2, 2, 2, '%', '?', ';', '?', '*', '?', 0, 1, 76, 1, 37, 1, 37};
  for (const auto& [index, value] : bytes) record[index] = value;
  std::string hex;
  for (const int byte : record) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

std::vector<std::string> Strings(const Json& reader) {
  return reader["strings"].get<std::vector<std::string>>();
}

}  // namespace krv::ctl::test
