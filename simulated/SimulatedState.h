// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/ReaderDirectory.h"
#include "simulated/ReaderSwipe.h"
#include "simulated/SimulatedFaults.h"
#include "simulated/SimulatedHost.h"

namespace krv {

// The simulated readers of --simulated STATE.json: their memory (record, strings, layout table,
// firmware text), the other HID interfaces beside them, and the faults to inject, all read from
// the state file, which gets the readers' memory back as each command ends. docs/krvctl.md
// describes the file's fields. Several programs may use one file at a time (the window, a watch,
// single commands); each keeps the readers it changed and leaves the others as the file has them.
class SimulatedState : public ReaderDirectory {
 public:
  // A missing file gives one factory-fresh reader, and the file is created by Save. Null when the
  // file cannot be used, and `problem` says why and what to do.
  static std::unique_ptr<SimulatedState> Load(const std::string& path, std::string& problem);
  // The same from the file's bytes (nullopt: no file yet); `path` is where Save writes.
  static std::unique_ptr<SimulatedState> Parse(
      const std::string& path, const std::optional<std::vector<std::uint8_t>>& bytes,
      std::string& problem);

  // Where the commands send their reports: the simulated host behind the readers' faults.
  HidPlatform& platform() { return faults_; }
  // Writes the memory of the readers changed since the last save back to the file, under the
  // file's lock and into the file as it is now, so that what another program saved meanwhile
  // stays; the file is replaced only once the new one is complete. A missing file is created
  // with every reader; nothing changed and a file there: nothing is done. Returns what kept the
  // file from being saved, nullopt once it is.
  std::optional<std::string> Save();
  // Why Save could not write the file now (its folder is missing or takes no file, the file is
  // read-only or no file at all), so that a program that runs for long refuses the file before
  // any work rather than losing the work at its end; nullopt when it could.
  std::optional<std::string> CheckWritable() const;
  // The state file's text with every reader's memory, as Save makes a file that is not there.
  std::string Serialized();
  // watch looks for readers again: those due now are plugged in or out.
  void NextPoll();

  // The reader at `path` (as Interfaces() names it), its memory as the commands have left it:
  // SwipeText of it tells what it types, and its keyLayout the keys it types that with. Null when
  // no reader has that path.
  const ReaderModel* Reader(const std::string& path) const;
  // The test card of the reader at `path` as its entry's "card" gives it; nullopt when the entry
  // has none, where DefaultTestCard() stands in, or when no reader has that path. The card is not
  // the reader's memory: no command changes it, and Save leaves it in the file as written.
  std::optional<TestCard> Card(const std::string& path) const;
  // The path of the reader a program has open now, the one its commands reach; nullopt when it
  // has none open.
  std::optional<std::string> OpenReaderPath() const;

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
    std::optional<TestCard> card;  // readers only
  };

 private:
  using Json = nlohmann::ordered_json;

  explicit SimulatedState(std::string path) : path_(std::move(path)), faults_(host_) {}
  void Build();
  const Interface* Find(const std::string& path) const;
  // The memory of the reader of `entry` as the file keeps it.
  Json Memory(const Interface& entry) const;
  // The file's text with this program's changed readers put into the file as it is now, which
  // `onDisk` gets (nullopt: there is no file); nullopt with the `problem` when the file as it is
  // now cannot be read.
  std::optional<std::string> Merged(const std::vector<const Interface*>& changed,
                                    std::optional<std::string>& onDisk, std::string& problem);

  std::string path_;
  // The file's text as last read or saved, once there is a file.
  std::optional<std::string> savedText_;
  Json document_;
  // Each reader's memory as last read from the file or saved to it, by position in interfaces_
  // (null for other interfaces): a reader whose memory differs has been changed here.
  std::vector<Json> savedMemory_;
  SimulatedHost host_;
  SimulatedFaults faults_;
  std::vector<Interface> interfaces_;
  unsigned polls_ = 0;
};

}  // namespace krv
