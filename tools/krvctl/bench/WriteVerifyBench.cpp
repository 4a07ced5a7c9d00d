// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of running `krvctl write --verify` as a process against the simulated reader, beside
// the core calls that do the work: what starting the program, parsing the files and keeping the
// state file add. Usage: bench_krvctl_write_verify PATH/TO/krvctl
#include <cstdio>

#include "settings/KeyMapTable.h"
#include "settings/ReaderConfig.h"
#include "settings/StringSettings.h"
#include "simulated/SimulatedHost.h"
#include "tools/krvctl/bench/BenchSupport.h"

namespace {

using namespace krv;

constexpr const char* kSettings =
    "PP:PKG\r\nPS:<CR>\r\nTK1P:%B\r\nTK1S:?\r\nTK2P:;\r\nTK2S:?\r\nJIS2P:*\r\nJIS2S:?\r\n"
    "TK1M:2\r\nTK2M:2\r\nJIS2M:1\r\nOO:3\r\nTK1SC:1\r\nTK1Len:76\r\nTK2SC:1\r\nTK2Len:37\r\n"
    "JIS2SC:1\r\nJIS2Len:69\r\nTK1SS:%\r\nTK1ES:?\r\nTK2SS:;\r\nTK2ES:?\r\nJIS2SS:*\r\n"
    "JIS2ES:?\r\nTK1ErrMsg:E1\r\nTK2ErrMsg:E2\r\nJIS2ErrMsg:EJ\r\nOKPrefix:OK\r\n"
    "FailedPrefix:NG\r\nJIS2Prohibit:10000\r\nL:0\r\n";

// The same exchanges as write --verify, straight on the core: the layout, thirteen strings and
// the record out, the strings and the record back.
void CoreWriteAndVerify(DeviceLink& usb, const KeyMapTable& layout, const SettingsForm& form) {
  DownloadKeyLayout(usb, layout);
  WriteAllStringSettings(usb, form);
  UpdateReaderConfig(usb, form);
  std::array<std::string, kStringSettingCount> texts;
  ReadAllStringSettings(usb, texts);
  std::vector<std::uint8_t> record;
  ReadReaderConfigReply(usb, record);
}

}  // namespace

int main(int argc, char** argv) {
  return krv::ctl::bench::RunBench(
      argc, argv, [](const std::string& krvctl, const krv::ctl::bench::ScratchFolder& folder) {
        folder.Write("a.map", kSettings);
        const std::vector<std::string> writeVerify = {
            krvctl,  "--simulated",        folder.Path("state.json"),
            "write", folder.Path("a.map"), "--verify"};
        if (krv::ctl::bench::RunQuietly(writeVerify) != 0) {
          std::fprintf(stderr, "krvctl write --verify failed\n");
          return 1;
        }
        constexpr int kProcessRuns = 41;
        const double process = krv::ctl::bench::MedianMicroseconds(
            kProcessRuns, [&] { krv::ctl::bench::RunQuietly(writeVerify); });
        const double start = krv::ctl::bench::MedianMicroseconds(kProcessRuns, [&] {
          krv::ctl::bench::RunQuietly({krvctl, "--version"});
        });

        krv::SimulatedHost host;
        host.addReader();
        krv::NoPause pause;
        krv::DeviceLink usb(host, pause);
        usb.InitDeviceLink();
        krv::SettingsForm form = krv::SettingsForm::Initial();
        for (int i = 0; i < 13; ++i) form[krv::SettingTextField(i)] = "TEXT-" + std::to_string(i);
        const krv::KeyMapTable layout = krv::BuiltInEnglishKeyTable();
        constexpr int kCoreRuns = 2001;
        const double core = krv::ctl::bench::MedianMicroseconds(kCoreRuns, [&] {
          host.clearLog();
          CoreWriteAndVerify(usb, layout, form);
        });

        // A real reader answers each report in a USB frame of its own: 35 reports take 35 ms at
        // least, so the program should add no more than the reader itself takes.
        constexpr double kRealReaderMs = 35.0;
        std::printf(
            "krvctl write --verify per process (simulated reader), beside a real reader's 35 "
            "frames: ours %.2f ms, reference %.0f ms, ratio %.3f (goal <= 1)\n",
            process / 1000.0, kRealReaderMs, process / 1000.0 / kRealReaderMs);
        std::printf("  of which starting the program (--version) %.2f ms, the core calls %.1f us\n",
                    start / 1000.0, core);
        return 0;
      });
}
