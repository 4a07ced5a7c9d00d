#include "tools/krvctl/Backend.h"

#include "device/HidrawPlatform.h"
#include "tools/krvctl/SimulatedState.h"
#include "tools/krvctl/SysfsDirectory.h"

namespace krv::ctl {
namespace {

class SystemBackend : public Backend {
 public:
  ReaderDirectory& directory() override { return directory_; }
  HidPlatform& platform() override { return platform_; }
  unsigned SettleMilliseconds() const override { return 3000; }

 private:
  SysfsDirectory directory_;
  HidrawPlatform platform_;
};

class SimulatedBackend : public Backend {
 public:
  explicit SimulatedBackend(std::unique_ptr<SimulatedState> state) : state_(std::move(state)) {}
  ReaderDirectory& directory() override { return *state_; }
  HidPlatform& platform() override { return state_->platform(); }
  void NextPoll() override { state_->NextPoll(); }
  Status Finish() override { return state_->Save(); }
  // A simulated reader's access never changes by itself.
  unsigned SettleMilliseconds() const override { return 0; }

 private:
  std::unique_ptr<SimulatedState> state_;
};

}  // namespace

Expected<std::unique_ptr<Backend>> OpenBackend(const std::optional<std::string>& simulatedState) {
  if (!simulatedState)
    return std::unique_ptr<Backend>(std::make_unique<SystemBackend>());
  Expected<std::unique_ptr<SimulatedState>> state = SimulatedState::Load(*simulatedState);
  if (!state)
    return state.failure();
  return std::unique_ptr<Backend>(std::make_unique<SimulatedBackend>(std::move(*state)));
}

}  // namespace krv::ctl
