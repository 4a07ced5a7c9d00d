// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/krvctl/KrvctlProcess.h"

namespace krv::ctl::test {

using Json = nlohmann::ordered_json;

// Each test gets a folder of its own for state files, settings files and the per-user store, and
// runs the built program there as an operator would.
class KrvctlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  std::vector<std::string> FolderEntries() const;

  void WriteState(const Json& state, const std::string& name = "state.json") const;
  Json State(const std::string& name = "state.json") const;
  // The first reader of the state file.
  Json Reader(const std::string& name = "state.json") const;

  // krvctl with --simulated on the test's state file in front of `arguments`.
  Finished Simulated(const std::vector<std::string>& arguments, RunOptions options = {}) const;
  Finished Run(const std::vector<std::string>& arguments, RunOptions options = {}) const;
  RunOptions WithStore(RunOptions options) const;
  // The window's per-user store holding `value` as "KeyCode"/`key`, where the window keeps it:
  // the INI file in the test's folder on Linux, the registry on Windows.
  void StoreInWindow(const std::string& key, const std::string& value) const;

 private:
  std::string folder_;
#ifdef _WIN32
  // The values the account had before the test, put back after it.
  std::map<std::string, std::optional<std::wstring>> savedStore_;
#endif
};

// A new, empty folder under the system's temporary folder, named from `prefix`.
std::string NewTemporaryFolder(const std::string& prefix);

// A settings file as the window writes it: the 31 keys in order with the window's initial
// values, CR LF after each line, `changes` replacing values.
std::string SettingsFile(const std::map<std::string, std::string>& changes = {});

// The 16 record bytes as the state file keeps them, from the record of a settings file with the
// initial values and `bytes` replacing some: {index, value}.
std::string RecordHex(const std::map<std::size_t, int>& bytes = {});

// The record and the strings of a state file's reader as the JSON holds them; a reader without
// them is factory-fresh, as the file leaves a reader that no command changed.
std::string Record(const Json& reader);
std::vector<std::string> Strings(const Json& reader);

}  // namespace krv::ctl::test
