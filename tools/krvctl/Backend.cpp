// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/Backend.h"

#include "device/SystemHid.h"
#include "simulated/SimulatedState.h"

namespace krv::ctl {
namespace {

class SystemBackend : public Backend {
 public:
  // The references handed out here and by platform() come from system_, so callers should not use
  // them after the backend is gone.
  ReaderDirectory& directory() override { return *system_.directory; }
  HidPlatform& platform() override { return *system_.platform; }
  unsigned SettleMilliseconds() const override { return system_.settleMilliseconds; }

 private:
  // The initializer runs as the backend is constructed, so the system's HID access is opened
  // inside OpenBackend, and only when no state file was named.
  SystemHid system_ = OpenSystemHid();
};

// The directory and the platform both come from the one state object, so what is listed and what
// is opened agree, and Save() writes that same state.
class SimulatedBackend : public Backend {
 public:
  explicit SimulatedBackend(std::unique_ptr<SimulatedState> state) : state_(std::move(state)) {}
  ReaderDirectory& directory() override { return *state_; }
  HidPlatform& platform() override { return state_->platform(); }
  void NextPoll() override { state_->NextPoll(); }
  Status Save() override {
    // An engaged optional carries the problem's text; an empty one means success, as it does in
    // the returned Status.
    if (std::optional<std::string> problem = state_->Save())
      return Failure{ExitCode::StateFile, std::move(*problem)};
    return std::nullopt;
  }
  // Call this before the first command goes out, since its message tells the user that nothing was
  // sent.
  Status CheckSaveable() const override {
    if (std::optional<std::string> problem = state_->CheckWritable())
      return Failure{ExitCode::StateFile,
                     std::move(*problem) + " Nothing was sent to the simulated readers."};
    return std::nullopt;
  }
  // A simulated reader's access never changes by itself.
  unsigned SettleMilliseconds() const override { return 0; }

 private:
  std::unique_ptr<SimulatedState> state_;
};

}  // namespace

Expected<std::unique_ptr<Backend>> OpenBackend(const std::optional<std::string>& simulatedState) {
  if (!simulatedState)
    return std::unique_ptr<Backend>(std::make_unique<SystemBackend>());
  std::string problem;
  std::unique_ptr<SimulatedState> state = SimulatedState::Load(*simulatedState, problem);
  // A null state is the sign of failure, and problem then holds the text to report.
  if (!state)
    return Failure{ExitCode::StateFile, problem};
  return std::unique_ptr<Backend>(std::make_unique<SimulatedBackend>(std::move(state)));
}

}  // namespace krv::ctl
