// The time to find the reader among twenty other HID interfaces. The command line reads the IDs
// the system publishes and opens nothing but the reader; the window's search opens each
// interface after a one-second pause. Goal: under 50 ms.
// Usage: bench_krvctl_find PATH/TO/krvctl
#include <cstdio>

#include "device/SimulatedHost.h"
#include "device/USBIO.h"
#include "tools/krvctl/SysfsDirectory.h"
#include "tools/krvctl/bench/BenchSupport.h"

namespace {

constexpr double kGoalMs = 50.0;
constexpr unsigned kOtherInterfaces = 20;

// Counts the window search's pauses instead of waiting them out.
class CountingPause : public krv::Pauser {
 public:
  void PauseWithEvents(unsigned milliseconds) override { total += milliseconds; }
  unsigned long total = 0;
};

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
        krv::ctl::SysfsDirectory directory(folder.Path("class"), folder.Path("dev"));
        const double sysfs = krv::ctl::bench::MedianMicroseconds(1001, [&] {
          if (!krv::ctl::ChooseReader(directory, std::nullopt))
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

        krv::SimulatedHost host;
        host.addOtherDevices(kOtherInterfaces);
        host.addReader();
        CountingPause pause;
        krv::USBIO usb(host, pause);
        usb.InitDeviceLink();
        usb.OpenReader();

        std::printf("finding the reader among %u other HID interfaces (goal < %.0f ms):\n",
                    kOtherInterfaces, kGoalMs);
        std::printf("  from sysfs IDs, in the program: %.1f us; ratio to goal %.4f\n", sysfs,
                    sysfs / 1000.0 / kGoalMs);
        std::printf(
            "  krvctl --simulated info, whole process (find, open, firmware, state file): "
            "%.2f ms; ratio to goal %.3f\n",
            process / 1000.0, process / 1000.0 / kGoalMs);
        std::printf(
            "  the window's search on the same host pauses %.1f s before it has the reader "
            "(%s); ratio to goal %.0f\n",
            static_cast<double>(pause.total) / 1000.0, usb.IsReaderOpen() ? "found" : "not found",
            static_cast<double>(pause.total) / kGoalMs);
        return 0;
      });
}
