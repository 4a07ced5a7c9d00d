#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then builds and runs every test: the normal build with warnings as
# errors, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the Debian package
# (built, checked, installed on this machine and purged), and the Windows cross builds (32-bit and
# 64-bit) with their tests under Wine, the zip and the MSI, and the end-to-end test of the hidraw
# backend against a virtual reader in a small VM; and every fuzz target for 45 seconds. Last, in
# the same VM, both Windows builds' krvctl.exe against that reader through Wine's HID stack, and
# the 32-bit Windows tests, which this machine's kernel cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Each stage's time is printed when it ends, and all of them again at the end, whether the run
# passed or not: the whole run has a time budget, and a stage that grows shows here.
times=()
stage_name='' stage_start=$SECONDS run_start=$SECONDS
end_stage() {
  [[ -n $stage_name ]] || return 0
  times+=("$stage_name: $((SECONDS - stage_start)) s")
  echo "== $stage_name: $((SECONDS - stage_start)) s"
  stage_name=''
}
stage() {
  end_stage
  stage_name=$1 stage_start=$SECONDS
  echo "== $1"
}
summary() {
  local status=$?
  end_stage
  echo "== times ($((SECONDS - run_start)) s in all, exit status $status)"
  printf '  %s\n' "${times[@]}"
}
trap summary EXIT

stage "packages"
scripts/deps.sh test

stage "format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
scripts/check-qt-includes.sh
scripts/check-tools-includes.sh
scripts/check-floors.sh
scripts/check-spdx.sh

stage "build and test"
cmake -S . -B build-ci -DCMAKE_BUILD_TYPE=Debug -DKRV_WERROR=ON >/dev/null
cmake --build build-ci -j"$jobs"
ctest --test-dir build-ci --output-on-failure -j"$jobs"

stage "sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKRV_WERROR=ON -DKRV_SANITIZE=ON \
  -DKRV_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "debian package"
bash .ci/deb.sh

stage "windows"
bash .ci/windows.sh

stage "fuzz"
bash .ci/fuzz.sh

stage "end to end (VM)"
bash .ci/e2e.sh

stage "Windows programs against a real HID device (VM)"
bash .ci/wine-vm.sh
