#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/SimulatedHost.h"
#include "tools/krvctl/Failure.h"
#include "tools/krvctl/Output.h"
#include "tools/krvctl/ReaderDirectory.h"
#include "tools/krvctl/SimulatedFaults.h"

namespace krv::ctl {

// The simulated readers of --simulated STATE.json: their memory (record, strings, layout table,
// firmware text), the other HID interfaces beside them, and the faults to inject, all read from
// the state file, which gets the readers' memory back after the command. README.md describes the
// file's fields.
class SimulatedState : public ReaderDirectory {
 public:
  // A missing file gives one factory-fresh reader, and the file is created by Save.
  static Expected<std::unique_ptr<SimulatedState>> Load(const std::string& path);
  // The same from the file's bytes (nullopt: no file yet); `path` is where Save writes.
  static Expected<std::unique_ptr<SimulatedState>> Parse(
      const std::string& path, const std::optional<std::vector<std::uint8_t>>& bytes);

  // Where the commands send their reports: the simulated host behind the readers' faults.
  HidPlatform& platform() { return faults_; }
  // Writes every reader's memory back, replacing the file only once the new one is complete.
  Status Save();
  // The state file's text as Save writes it.
  std::string Serialized();
  // watch looks for readers again: those due now are plugged in or out.
  void NextPoll();

  std::vector<HidInterface> Interfaces() override;
  OpenCheck CheckOpen(const std::string& path) override;
  std::string NoInterfacesMessage() const override;

  enum class Access { Ok, Denied, Busy, Failing };
  struct Interface {
    std::size_t hostIndex = 0;  // in SimulatedHost::interfaces
    std::size_t fileIndex = 0;  // in "readers" or "otherInterfaces"
    bool reader = false;
    Access access = Access::Ok;
    std::vector<unsigned> plugAtPoll;  // watch's looks for readers at which it appears
    std::vector<unsigned> unplugAtPoll;
  };

 private:
  explicit SimulatedState(std::string path) : path_(std::move(path)), faults_(host_) {}
  void Build();
  const Interface* Find(const std::string& path) const;

  std::string path_;
  // The file's text as it is on disk, when there is a file.
  std::optional<std::string> savedText_;
  Json document_;
  SimulatedHost host_;
  SimulatedFaults faults_;
  std::vector<Interface> interfaces_;
  unsigned polls_ = 0;
};

}  // namespace krv::ctl
