// SPDX-License-Identifier: GPL-3.0-or-later
// Host-side time of a whole Update and a whole Restore against the simulated reader. On real
// hardware the 18 reports of an Update take at least 18 ms of full-speed control transfers; the
// goal is that the host adds under 1% of that.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "device/DeviceLink.h"
#include "settings/UpdateRestore.h"
#include "simulated/SimulatedHost.h"

namespace {

class NoFiles : public krv::LayoutFileHost {
 public:
  std::optional<std::vector<std::uint8_t>> ReadLayoutFile(const std::string&,
                                                          std::string&) override {
    return std::nullopt;
  }
  void ProcessEvents() override {}
  void ShowInvalidLayoutFile(const std::string&) override {}
  void ShowLayoutReadError(int, const std::string&) override {}
};

template <typename F>
double MedianMicroseconds(krv::SimulatedHost& host, F run) {
  constexpr int kRounds = 9;
  constexpr int kRuns = 2000;
  std::vector<double> us;
  for (int round = 0; round < kRounds; ++round) {
    host.clearLog();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) run();
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    us.push_back(elapsed.count() / kRuns);
  }
  std::sort(us.begin(), us.end());
  return us[kRounds / 2];
}

}  // namespace

int main() {
  krv::SimulatedHost host;
  host.addReader();
  krv::NoPause pauser;
  krv::DeviceLink usb(host, pauser);
  usb.InitDeviceLink();
  if (!usb.EnsureReaderOpen())
    return 1;

  krv::SettingsForm form = krv::SettingsForm::Initial();
  for (int i = 0; i < 13; ++i) form[krv::SettingTextField(i)] = "PREFIX-TEXT-" + std::to_string(i);
  krv::KeyTables tables;
  NoFiles files;

  constexpr double kReaderUs = 18000.0;  // 18 reports, one USB frame each
  constexpr double kGoal = 0.01;
  const double update =
      MedianMicroseconds(host, [&] { krv::UpdateReader(usb, form, tables, "", files); });
  const double restore = MedianMicroseconds(host, [&] {
    krv::SettingsForm restored = form;
    krv::RestoreFromReader(usb, restored);
  });
  std::printf(
      "update, host side, beside a real reader's 18 frames: ours %.1f us, reference %.0f us, "
      "ratio %.4f (goal <= %.2f)\n",
      update, kReaderUs, update / kReaderUs, kGoal);
  std::printf(
      "restore, host side, beside a real reader's 18 frames: ours %.1f us, reference %.0f us, "
      "ratio %.4f (goal <= %.2f)\n",
      restore, kReaderUs, restore / kReaderUs, kGoal);
  return 0;
}
