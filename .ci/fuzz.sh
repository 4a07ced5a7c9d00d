#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time from its seed corpus. Any finding fails the run; the input
# that caused it is left in the build folder to become a regression test.
#
# Environment: KRV_FUZZ_SECONDS (default 45) per target; KRV_FUZZ_BUILD_DIR (default build-fuzz).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KRV_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${KRV_FUZZ_SECONDS:-45}

declare -A corpus=(
  [SettingFile]=setting_file
  [KeyLayout]=key_layout
  [ReaderReply]=reader_reply
  [ReportDescriptor]=report_descriptor
  [SimulatedState]=simulated_state
  [IniStore]=ini_store
  [Uevent]=uevent
)
[[ -d $root/fuzz/corpus/password_entry ]] && corpus[PasswordEntry]=password_entry

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKRV_FUZZ=ON -DKRV_BUILD_APP=OFF -DKRV_BUILD_TESTS=OFF -DKRV_BUILD_BENCH=OFF >/dev/null
targets=()
for name in "${!corpus[@]}"; do targets+=("fuzz_$name"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

status=0
for name in $(printf '%s\n' "${!corpus[@]}" | sort); do
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  work=$build/corpus-work/$name
  artifacts=$build/findings/$name/
  mkdir -p "$work" "$artifacts"
  log=$build/fuzz-$name.log
  if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$work" "$root/fuzz/corpus/${corpus[$name]}" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz $name: clean, $runs runs in ${seconds} s"
  else
    echo "fuzz $name: FINDING (see $log and $artifacts)"
    grep -E 'ERROR|SUMMARY' "$log" | head -5 || true
    status=1
  fi
done
exit $status
