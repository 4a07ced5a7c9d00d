#!/usr/bin/env bash
# Cross-builds the core and its Windows backend for 64-bit and 32-bit Windows with MinGW-w64 and
# runs the tests of both builds under Wine, in a fresh Wine prefix that is thrown away afterwards.
#
# Environment:
#   KRV_WIN_BUILD_DIR  where the build folders go (default: build-win in the repository); each
#                      architecture gets its own subfolder, win64 and win32.
#   KRV_WIN32_TESTS    auto (default): run the 32-bit tests when this host can start 32-bit
#                      Windows programs, otherwise build only and say so in the result line;
#                      require: a host that cannot run them fails.
#
# The packages (MinGW-w64 posix compilers, Wine with its 32-bit part) must already be installed.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${KRV_WIN_BUILD_DIR:-$repo/build-win}
win32_tests=${KRV_WIN32_TESTS:-auto}
case "$win32_tests" in
  auto | require) ;;
  *)
    echo "KRV_WIN32_TESTS must be auto or require, not '$win32_tests'" >&2
    exit 2
    ;;
esac

for tool in cmake ctest wine wineserver x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: install g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386" >&2
    exit 2
  fi
done

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
jobs=$(nproc 2>/dev/null || echo 2)

# The Wine environment: a prefix of its own, no debug chatter, no prompts to install Mono or Gecko,
# no display.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/krv-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

# shellcheck disable=SC2317  # called by the trap
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The `wine` wrapper prefers the 32-bit loader whenever it is installed, even where the kernel
# cannot run 32-bit programs; the 64-bit tests then need the 64-bit loader named outright.
wine64_loader=wine
if ! wine --version >/dev/null 2>&1; then
  wine64_loader=
  for candidate in wine64 /usr/lib/wine/wine64 /usr/lib64/wine/wine64; do
    if command -v "$candidate" >/dev/null && "$candidate" --version >/dev/null 2>&1; then
      wine64_loader=$(command -v "$candidate")
      break
    fi
  done
  if [[ -z $wine64_loader ]]; then
    echo "no Wine loader on this host can start" >&2
    exit 2
  fi
  # Programs that Wine starts by itself (wineboot's helpers) must use the same loader.
  export WINELOADER=$wine64_loader
fi

declare -A result
declare -A build_seconds
status=0

# build NAME MINGW_ARCH EMULATOR
build() {
  local arch=$1 mingw_arch=$2 emulator=$3 dir=$build_root/$1 start=$SECONDS
  echo "== $arch: configure and build in $dir"
  # Tests are listed when ctest runs rather than right after each link: the build then needs no
  # Wine, and no Wine helper process is left holding the build tool's output pipe.
  if cmake -S "$repo" -B "$dir" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw.cmake" -DKRV_MINGW_ARCH="$mingw_arch" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    -DKRV_WERROR=ON -DKRV_BUILD_APP=OFF -DKRV_BUILD_BENCH=OFF &&
    cmake --build "$dir" --parallel "$jobs"; then
    build_seconds[$arch]=$((SECONDS - start))
    return 0
  fi
  result[$arch]="FAIL: the build failed (see above)"
  status=1
  return 1
}

# run_tests ARCH
run_tests() {
  local arch=$1 dir=$build_root/$1 start=$SECONDS log
  log=$scratch/ctest-$arch.log
  echo "== $arch: tests under Wine"
  local ok=1
  (cd "$dir" && ctest --output-on-failure --timeout 300) 2>&1 | tee "$log" || ok=0
  local summary smoke
  summary=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  smoke=$(grep -ho 'Wine search smoke: .*' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null |
    tail -1 || true)
  [[ -n $smoke ]] || smoke="smoke test not part of this build"
  local timing="build ${build_seconds[$arch]} s, tests $((SECONDS - start)) s"
  if ((ok)) && [[ -n $summary ]]; then
    result[$arch]="PASS: $summary; ${smoke#Wine search smoke: } ($timing)"
  else
    result[$arch]="FAIL: ${summary:-ctest did not finish}; ${smoke#Wine search smoke: } ($timing)"
    status=1
  fi
}

total_start=$SECONDS
built64=0 built32=0
build win64 x86_64 "$wine64_loader" && built64=1
build win32 i686 wine && built32=1

echo "== starting Wine in $WINEPREFIX"
# Started before any test, and kept running: otherwise the first program to need Wine starts it,
# its helper processes inherit ctest's output pipe, and tests stall or hang.
mkdir -p "$WINEPREFIX"
wineserver -p
"$wine64_loader" wineboot --init </dev/null >/dev/null 2>&1

if ((built64)); then run_tests win64; fi

if ((built32)); then
  # A 32-bit Windows program needs the 32-bit loader, which some kernels cannot start at all.
  probe=0
  wine 'C:\windows\syswow64\cmd.exe' /c exit 7 </dev/null >/dev/null 2>&1 || probe=$?
  if ((probe == 7)); then
    run_tests win32
  elif [[ $win32_tests == require ]]; then
    result[win32]="FAIL: built, but this host cannot start 32-bit Windows programs under Wine"
    status=1
  else
    result[win32]="BUILT, TESTS NOT RUN: this host cannot start 32-bit Windows programs under Wine (build ${build_seconds[win32]} s)"
  fi
fi

echo
echo "== Windows cross builds ($((SECONDS - total_start)) s in all)"
echo "win64: ${result[win64]}"
echo "win32: ${result[win32]}"
exit "$status"
