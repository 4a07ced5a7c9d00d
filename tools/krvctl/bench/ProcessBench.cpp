// SPDX-License-Identifier: GPL-3.0-or-later
// krvctl's cost per process beside /bin/true, the least a program can cost to start, measured in
// the same run: `--help` is the start alone, `info` on a simulated reader adds a state file read
// and written and a few reports. A script that loops over readers pays this once per call.
// Usage: bench_krvctl_process PATH/TO/krvctl
#include <cstdio>

#include "tools/krvctl/bench/BenchSupport.h"

namespace {

constexpr double kGoal = 1.5;
constexpr int kRuns = 101;
const char* const kTrue = "/bin/true";

}  // namespace

int main(int argc, char** argv) {
  return krv::ctl::bench::RunBench(
      argc, argv, [](const std::string& krvctl, const krv::ctl::bench::ScratchFolder& folder) {
        namespace bench = krv::ctl::bench;
        const std::vector<std::string> help = {krvctl, "--help"};
        const std::vector<std::string> info = {krvctl, "--simulated", folder.Path("state.json"),
                                               "info"};
        for (const auto& command : {help, info, std::vector<std::string>{kTrue}}) {
          if (bench::RunQuietly(command) != 0) {
            std::fprintf(stderr, "%s %s failed\n", command[0].c_str(),
                         command.size() > 1 ? command.back().c_str() : "");
            return 1;
          }
        }
        // Interleaved, so that a change of the machine's load touches all three alike.
        std::vector<double> trueUs, helpUs, infoUs;
        for (int i = 0; i < kRuns; ++i) {
          trueUs.push_back(bench::MedianMicroseconds(1, [&] { bench::RunQuietly({kTrue}); }));
          helpUs.push_back(bench::MedianMicroseconds(1, [&] { bench::RunQuietly(help); }));
          infoUs.push_back(bench::MedianMicroseconds(1, [&] { bench::RunQuietly(info); }));
        }
        const double reference = bench::Median(trueUs);
        const double helpMedian = bench::Median(helpUs);
        const double infoMedian = bench::Median(infoUs);
        std::printf(
            "krvctl --help per process, beside /bin/true (medians of %d): ours %.2f ms, "
            "reference %.2f ms, ratio %.3f (goal <= %.1f)\n",
            kRuns, helpMedian / 1000.0, reference / 1000.0, helpMedian / reference, kGoal);
        std::printf(
            "krvctl info per process (simulated reader), beside /bin/true: ours %.2f ms, "
            "reference %.2f ms, ratio %.3f (goal <= %.1f)\n",
            infoMedian / 1000.0, reference / 1000.0, infoMedian / reference, kGoal);
        return 0;
      });
}
