// SPDX-License-Identifier: GPL-3.0-or-later
// Host-side cost of one feature-report exchange (a set and a get) through the device link, with
// the simulated reader answering, so the figure is the link's own overhead.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "device/DeviceLink.h"
#include "simulated/SimulatedHost.h"

int main() {
  krv::SimulatedHost host;
  host.addOtherDevices(2);
  host.addReader();
  krv::NoPause pauser;
  krv::DeviceLink usb(host, pauser);
  usb.InitDeviceLink();
  if (!usb.EnsureReaderOpen()) {
    std::puts("exchange: reader not found");
    return 1;
  }

  constexpr int kRounds = 7;
  constexpr int kExchanges = 20000;
  std::vector<double> microseconds;
  for (int round = 0; round < kRounds; ++round) {
    host.clearLog();  // the log would otherwise grow through the whole run
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kExchanges; ++i) {
      krv::FeatureReport report = usb.MakeRequest(krv::ReaderCommand::ReadConfig);
      if (!usb.SetFeatureReport(report) || !usb.GetFeatureReport(report))
        return 1;
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    microseconds.push_back(elapsed.count() / kExchanges);
  }
  std::sort(microseconds.begin(), microseconds.end());
  const double median = microseconds[kRounds / 2];
  // A real reader answers one report per USB frame of a millisecond; 20 us is 2% of one exchange.
  constexpr double kBudget = 20.0;
  std::printf(
      "exchange, one set+get, host side (median of %d x %d): ours %.2f us, reference %.0f us "
      "budget, ratio %.3f (goal <= 1)\n",
      kRounds, kExchanges, median, kBudget, median / kBudget);
  return 0;
}
