// SPDX-License-Identifier: GPL-3.0-or-later
// The time to find the reader among twenty other HID interfaces. The command line reads the IDs
// the system publishes and opens nothing but the reader. Goal: under 50 ms.
// Usage: bench_krvctl_find PATH/TO/krvctl
#include <cstdio>

#include "device/SysfsDirectory.h"
#include "tools/krvctl/bench/BenchSupport.h"

namespace {

constexpr double kGoalMs = 50.0;
constexpr unsigned kOtherInterfaces = 20;

}  // namespace

int main(int argc, char** argv) {
  return krv::ctl::bench::RunBench(
      argc, argv, [](const std::string& krvctl, const krv::ctl::bench::ScratchFolder& folder) {
        // A sysfs of twenty keyboards, mice and the like, with the reader last.
        for (unsigned i = 0; i <= kOtherInterfaces; ++i) {
          char uevent[96];
          std::snprintf(uevent, sizeof uevent, "DRIVER=hid-generic\nHID_ID=0003:%08X:%08X\n",
                        i < kOtherInterfaces ? 0x046Du : 0x0D3Au,
                        i < kOtherInterfaces ? 0xC500u + i : 0x1Bu);
          folder.Write("class/hidraw" + std::to_string(i) + "/device/uevent", uevent);
        }
        krv::SysfsDirectory directory(folder.Path("class"), folder.Path("dev"));
        const double sysfs = krv::ctl::bench::MedianMicroseconds(1001, [&] {
          if (!krv::ChooseReader(directory, std::nullopt))
            std::abort();
        });

        // The same host for the whole program: the simulated readers' state file with twenty
        // others.
        std::string state = R"({"readers": [{"path": "sim:reader"}], "otherInterfaces": [)";
        for (unsigned i = 0; i < kOtherInterfaces; ++i) {
          char other[64];
          std::snprintf(other, sizeof other, R"(%s{"path": "sim:hid%u", "ids": "046d:%04x"})",
                        i ? ", " : "", i, 0xC500u + i);
          state += other;
        }
        folder.Write("state.json", state + "]}");
        const std::vector<std::string> info = {krvctl, "--simulated", folder.Path("state.json"),
                                               "info"};
        if (krv::ctl::bench::RunQuietly(info) != 0) {
          std::fprintf(stderr, "krvctl info failed\n");
          return 1;
        }
        const double process =
            krv::ctl::bench::MedianMicroseconds(41, [&] { krv::ctl::bench::RunQuietly(info); });

        std::printf(
            "krvctl finding the reader among %u other HID interfaces from sysfs IDs, in the "
            "program: ours %.1f us, reference %.0f ms budget, ratio %.4f (goal <= 1)\n",
            kOtherInterfaces, sysfs, kGoalMs, sysfs / 1000.0 / kGoalMs);
        std::printf(
            "krvctl info among %u other HID interfaces, whole process (find, open, firmware, "
            "state file): ours %.2f ms, reference %.0f ms budget, ratio %.3f (goal <= 1)\n",
            kOtherInterfaces, process / 1000.0, kGoalMs, process / 1000.0 / kGoalMs);
        return 0;
      });
}
