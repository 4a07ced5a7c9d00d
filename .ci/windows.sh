#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the core, its Windows backend and krvctl.exe for 64-bit and 32-bit Windows with
# MinGW-w64 and runs the tests of both builds under Wine (krvctl's too), in a fresh Wine prefix
# that is thrown away afterwards.
# Then the win64-app stage: the window (krvconfig.exe) and its tests, built against a static Qt
# for Windows (scripts/qt-mingw.sh), the tests run under Wine on Qt's offscreen platform, and
# krvconfig.exe started on Xvfb with Qt's windows platform, with a screenshot in the build folder
# (win64-app/krvconfig-window.png). Then the MSI: it must hold what the zip holds; it is installed
# with msiexec /qn under Wine, its programs are run from Program Files (the window photographed as
# win64-app/krvconfig-installed.png), a newer build of it must replace it, and msiexec /x must
# remove it with its folder and Start-menu shortcut.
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
for tool in Xvfb xwd xwdtopnm pnmtopng xwininfo wixl msiinfo msiextract; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: install xvfb x11-apps x11-utils netpbm wixl msitools" >&2
    exit 2
  fi
done

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
jobs=$(nproc 2>/dev/null || echo 2)

# The Wine environment: a prefix of its own, no debug chatter, no prompts to install Mono or Gecko,
# no display, and no menu entries or file associations written into this machine's own desktop
# when the MSI makes its Start-menu shortcut.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/krv-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

xvfb_pid=
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The `wine` wrapper prefers the 32-bit loader whenever it is installed. Where the kernel cannot
# run 32-bit programs that loader fails; where it can, Wine's own programs started through it
# (msiexec, reg) are its 32-bit builds, which see the 32-bit half of the registry and none of a
# 64-bit installer's entries. Everything 64-bit therefore runs on the 64-bit loader, named outright.
wine64_loader=
for candidate in wine64 /usr/lib/wine/wine64 /usr/lib64/wine/wine64; do
  if command -v "$candidate" >/dev/null && "$candidate" --version >/dev/null 2>&1; then
    wine64_loader=$(command -v "$candidate")
    break
  fi
done
if [[ -z $wine64_loader ]] && wine --version >/dev/null 2>&1; then wine64_loader=wine; fi
if [[ -z $wine64_loader ]]; then
  echo "no Wine loader on this host can start" >&2
  exit 2
fi
# Programs that Wine starts by itself (wineboot's helpers) must use the same loader, unless the
# 32-bit one works: the 32-bit tests start through it.
if ! wine --version >/dev/null 2>&1; then export WINELOADER=$wine64_loader; fi

declare -A result
declare -A build_seconds
status=0

# build NAME MINGW_ARCH EMULATOR
# Every test program starts through scripts/wine-run.sh, which starts again a program that Wine
# failed to start at all (a rare flake on a busy host), and never one that ran.
build() {
  local arch=$1 mingw_arch=$2 emulator=$3 dir=$build_root/$1 start=$SECONDS
  echo "== $arch: configure and build in $dir"
  # Tests are listed when ctest runs rather than right after each link: the build then needs no
  # Wine, and no Wine helper process is left holding the build tool's output pipe.
  if cmake -S "$repo" -B "$dir" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw.cmake" -DKRV_MINGW_ARCH="$mingw_arch" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$repo/scripts/wine-run.sh;$emulator" \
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

# The window and its tests, against the static Qt for Windows.
build_app() {
  local dir=$build_root/win64-app start=$SECONDS qt
  echo "== win64-app: Qt for Windows"
  if ! qt=$(bash "$repo/scripts/qt-mingw.sh" | tail -1) || [[ -z $qt ]]; then
    result[win64-app]="FAIL: no Qt for Windows (see above)"
    status=1
    return 1
  fi
  qt_seconds=$((SECONDS - start))
  start=$SECONDS
  echo "== win64-app: configure and build in $dir"
  # Qt's toolchain file finds the Qt prefix and chain-loads the project's own MinGW toolchain.
  # A Release build, as the zip and the MSI hand it to users, optimised at -O2: at -O3 GCC 12
  # raises false alarms about the standard library's copies, which -Werror would stop on.
  if cmake -S "$repo" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw.cmake" -DKRV_MINGW_ARCH=x86_64 \
    -DQT_HOST_PATH=/usr \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$repo/scripts/wine-run.sh;$wine64_loader" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    -DKRV_WERROR=ON -DKRV_BUILD_APP=ON -DKRV_BUILD_BENCH=OFF &&
    cmake --build "$dir" --parallel "$jobs" &&
    cmake --build "$dir" --target package msi; then
    build_seconds[win64-app]=$((SECONDS - start))
    return 0
  fi
  result[win64-app]="FAIL: the build failed (see above)"
  status=1
  return 1
}

# Unpacks the zip for users as a user would and checks that it holds what its README lists, and
# that the unpacked krvctl.exe runs. Sets program_dir to the unpacked folder.
check_zip() {
  local zip
  zip=$(find "$build_root/win64-app" -maxdepth 1 -name 'krvconfig-*-win64.zip' | head -1)
  if [[ -z $zip ]]; then
    zip_result="FAIL: no zip was made"
    return 1
  fi
  mkdir -p "$scratch/unpacked"
  (cd "$scratch/unpacked" && cmake -E tar xf "$zip")
  program_dir=$scratch/unpacked/$(basename "$zip" .zip)
  local missing=()
  for entry in krvconfig.exe krvctl.exe KRV_default.Map germany.key french.key README.txt \
    LICENSE.txt licenses/Qt-LGPL-3.txt licenses/Qt-GPL-3.txt licenses/qt6-base-copyright.txt \
    licenses/gcc-runtime-copyright.txt licenses/mingw-w64-runtime-copyright.txt \
    licenses/nlohmann-json-copyright.txt; do
    [[ -s $program_dir/$entry ]] || missing+=("$entry")
  done
  if ((${#missing[@]})); then
    zip_result="FAIL: $(basename "$zip") lacks ${missing[*]}"
    return 1
  fi
  # The utility's own licence is the repository's, with Windows line ends.
  if ! tr -d '\r' <"$program_dir/LICENSE.txt" | cmp -s - "$repo/LICENSE"; then
    zip_result="FAIL: LICENSE.txt in $(basename "$zip") is not the repository's LICENSE"
    return 1
  fi
  local said version
  said=$(cd "$program_dir" && timeout 60 "$wine64_loader" krvctl.exe --version </dev/null 2>&1 | tr -d '\r')
  # Its first line for the result line; the next one names the licence.
  version=$(grep -m1 '^krvctl ' <<<"$said" || true)
  if [[ $version != *"$(basename "$zip" -win64.zip | sed 's/^krvconfig-//')"* ||
    $said != *$'\nLicense GPLv3+: '* ]]; then
    zip_result="FAIL: the unpacked krvctl.exe --version said '$said'"
    return 1
  fi
  zip_result="$(basename "$zip") ($(($(stat -c %s "$zip") / 1024)) KiB) holds both programs, the default settings and German layout files, README, LICENSE.txt and licences; its krvctl.exe says '$version' and names the licence"
}

# show_window FOLDER SHOT: starts FOLDER's krvconfig.exe with Qt's windows platform on a virtual
# X display and photographs the screen once its main window is up. The program finds its default
# settings file beside it as a user has it (from the unpacked zip, or installed by the MSI);
# without a reader it then shows the main window with the "not found" message over it, and never
# the box about a missing default settings file ("KRV not Find").
show_window() {
  local folder=$1 shot=$2
  # A new file for each display: an earlier one's number must not be read before Xvfb writes.
  local display_file
  display_file=$(mktemp "$scratch/xvfb-display.XXXXXX")
  # Wine's desktop process was started without a display: a new one starts on Xvfb.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w || true
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  local waited=0
  while [[ ! -s $display_file ]] && ((waited < 100)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  if [[ ! -s $display_file ]]; then
    window_result="FAIL: Xvfb did not start"
    return 1
  fi
  local display_name
  display_name=":$(head -1 "$display_file")"
  echo "== win64-app: krvconfig.exe on Xvfb $display_name"
  (cd "$folder" && DISPLAY=$display_name timeout -s KILL 120 \
    "$wine64_loader" krvconfig.exe -platform windows </dev/null >"$scratch/krvconfig.log" 2>&1) &
  local program=$!
  # The main window is found by its title among the X windows Wine made; the program has a
  # minute to show it.
  local shown=0
  for ((waited = 0; waited < 60; waited++)); do
    if DISPLAY=$display_name xwininfo -root -tree 2>/dev/null | grep -q '"[^"]*Configuration Utility[^"]*"'; then
      shown=1
      break
    fi
    sleep 1
  done
  # A few seconds more for the message box over it to be drawn.
  if ((shown)); then sleep 5; fi
  DISPLAY=$display_name xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot" 2>/dev/null || true
  local boxed=0
  if DISPLAY=$display_name xwininfo -root -tree 2>/dev/null | grep -q '"KRV not Find"'; then
    boxed=1
  fi
  kill -KILL "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  # Ended, and waited for: a Wine command started while the old server still shuts down may
  # find neither it nor a new one, and do nothing at all.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  if ((shown && !boxed)) && [[ -s $shot ]]; then
    window_result="the main window was on screen after ${waited} s, screenshot $shot"
    return 0
  fi
  if ((boxed)); then
    window_result="FAIL: the window did not find its default settings file, screenshot $shot"
  else
    window_result="FAIL: no main window on screen within 60 s, screenshot $shot"
  fi
  echo "krvconfig.exe said:" && cat "$scratch/krvconfig.log"
  return 1
}

# The MSI as an administrator uses it: it holds the zip's files, msiexec /i /qn installs them for
# the machine with a Start-menu shortcut, the installed programs run from Program Files, a newer
# build of the installer replaces it (and it may not replace the newer one), and msiexec /x /qn
# leaves nothing behind. Needs the unpacked zip (program_dir).
check_msi() {
  local dir=$build_root/win64-app msi
  msi=$(find "$dir" -maxdepth 1 -name 'krvconfig-*-win64.msi' | head -1)
  if [[ -z $msi ]]; then
    msi_result="FAIL: no MSI was made"
    return 1
  fi
  local version
  version=$(basename "$msi" -win64.msi | sed 's/^krvconfig-//')
  echo "== win64-app: $(basename "$msi")"
  msiinfo suminfo "$msi"
  msiinfo export "$msi" Property

  # What it holds, file for file: the zip's folder.
  msiextract -C "$scratch/msi" "$msi" >/dev/null
  local payload
  payload=$(dirname "$(find "$scratch/msi" -name krvconfig.exe | head -1)")
  if ! diff -r "$program_dir" "$payload" >"$scratch/msi-diff.txt"; then
    msi_result="FAIL: the MSI and the zip differ: $(head -3 "$scratch/msi-diff.txt" | tr '\n' ' ')"
    return 1
  fi

  local installed="$WINEPREFIX/drive_c/Program Files/Card Reader Configuration"
  # Windows puts a per-machine install's shortcut into the Start menu of all users; Wine makes it
  # in the installing user's. Either counts, and neither may remain after the removal.
  shortcut_made() {
    find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Card Reader Configuration.lnk' | head -1
  }
  local uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
  # Each run's log (msiexec /l*v) is kept in the scratch folder: a failed step shows its end.
  local msiexec_runs=0
  run_msiexec() {
    local code=0
    msiexec_runs=$((msiexec_runs + 1))
    msiexec_log=$scratch/msiexec-$msiexec_runs.log
    "$wine64_loader" msiexec "$1" "$("$wine64_loader" winepath -w "$2" 2>/dev/null | tr -d '\r')" \
      /qn /l*v "$("$wine64_loader" winepath -w "$msiexec_log" 2>/dev/null | tr -d '\r')" \
      </dev/null >/dev/null 2>&1 || code=$?
    return "$code"
  }
  # DisplayVersion of every installed product of this name, one a line.
  installed_versions() {
    "$wine64_loader" reg query "$uninstall" /s </dev/null 2>/dev/null | tr -d '\r' |
      awk '/^HKEY/ {name = 0; version = ""}
           /DisplayName/ && /Card Reader Configuration Utility/ {name = 1}
           /DisplayVersion/ {version = $NF}
           name && version != "" {print version; name = 0; version = ""}'
  }

  local code=0
  run_msiexec /i "$msi" || code=$?
  if ((code)); then
    msi_result="FAIL: msiexec /i /qn ended with $code"
    return 1
  fi
  if ! diff -r "$program_dir" "$installed" >"$scratch/installed-diff.txt"; then
    msi_result="FAIL: Program Files holds other files than the zip: $(head -3 "$scratch/installed-diff.txt" | tr '\n' ' ')"
    return 1
  fi
  local shortcut
  shortcut=$(shortcut_made)
  if [[ -z $shortcut ]]; then
    msi_result="FAIL: no Start-menu shortcut"
    return 1
  fi
  local said
  said=$(cd "$installed" && timeout 60 "$wine64_loader" krvctl.exe --version </dev/null 2>&1 | tr -d '\r')
  said=$(grep -m1 '^krvctl ' <<<"$said" || echo "$said")
  if [[ $said != *"$version"* ]]; then
    msi_result="FAIL: the installed krvctl.exe --version said '$said'"
    return 1
  fi
  if ! show_window "$installed" "$dir/krvconfig-installed.png"; then
    msi_result="FAIL: the installed window: $window_result"
    return 1
  fi
  local installed_window=$window_result

  # A newer build of the same installer: it must take the place of this one, not sit beside it.
  local newer_version=${version%.*}.$((${version##*.} + 1))
  (cd "$build_root/win64-app/packaging/windows" &&
    wixl --arch x64 -D "Version=$newer_version" -D "Stage=$(basename "$program_dir")" \
      -o "$scratch/newer.msi" krvconfig.wxs 2>/dev/null)
  code=0
  run_msiexec /i "$scratch/newer.msi" || code=$?
  local versions tries
  # Wine's registry may show the upgrade a moment after msiexec has returned.
  for tries in 1 2 3 4 5; do
    versions=$(installed_versions | tr '\n' ' ')
    [[ $versions == "$newer_version " ]] && break
    sleep 2
  done
  if ((code)) || [[ $versions != "$newer_version " ]]; then
    "$wine64_loader" reg query "$uninstall" /s </dev/null 2>&1 | tr -d '\r' | grep -E '^HKEY|Display' | tail -20
    msi_result="FAIL: installing $newer_version over $version ended with $code and left the versions '$versions'"
    echo "msiexec's log of that step ($msiexec_log), its actions:"
    tr -d '\r' <"$msiexec_log" | grep -aE '^Action (start|ended)|Found application' | tail -40
    return 1
  fi

  # The older one may not take the newer one's place.
  code=0
  run_msiexec /i "$msi" || code=$?
  versions=$(installed_versions | tr '\n' ' ')
  if ((!code)) || [[ $versions != "$newer_version " ]]; then
    msi_result="FAIL: installing $version over $newer_version ended with $code and left the versions '$versions'"
    return 1
  fi

  code=0
  run_msiexec /x "$scratch/newer.msi" || code=$?
  local left=() path
  for path in "$installed" "$(shortcut_made)"; do
    if [[ -n $path && -e $path ]]; then left+=("$path"); fi
  done
  versions=$(installed_versions | tr '\n' ' ')
  if ((code || ${#left[@]})) || [[ -n $versions ]]; then
    msi_result="FAIL: msiexec /x /qn ended with $code; left: ${left[*]:-} ${versions:+the product $versions}"
    return 1
  fi
  msi_result="$(basename "$msi") ($(($(stat -c %s "$msi") / 1024)) KiB) holds the zip's files; msiexec /i /qn put them in Program Files with a Start-menu shortcut, krvctl.exe said '$said', $installed_window; $newer_version replaced it and $version could not replace $newer_version; msiexec /x /qn removed it all"
}

# run_tests ARCH [CTEST_ARGUMENTS...]
run_tests() {
  local arch=$1 dir=$build_root/$1 start=$SECONDS log
  shift
  log=$scratch/ctest-$arch.log
  echo "== $arch: tests under Wine"
  local ok=1
  (cd "$dir" && ctest --output-on-failure --timeout 300 "$@") 2>&1 | tee "$log" || ok=0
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
built64=0 built32=0 built_app=0 qt_seconds=0 window_result='' zip_result='' program_dir='' msi_result=''
build win64 x86_64 "$wine64_loader" && built64=1
build win32 i686 wine && built32=1
app_start=$SECONDS
build_app && built_app=1
app_build_end=$SECONDS

echo "== starting Wine in $WINEPREFIX"
# Started before any test, and kept running: otherwise the first program to need Wine starts it,
# its helper processes inherit ctest's output pipe, and tests stall or hang.
mkdir -p "$WINEPREFIX"
# Either step failing once ended the whole stage without a word (seen once on a busy machine):
# each is tried again, and a second failure is said before the stage ends.
start_wine() {
  wineserver -p && "$wine64_loader" wineboot --init </dev/null >/dev/null 2>&1
}
if ! start_wine; then
  echo "Wine did not start in $WINEPREFIX; trying once more" >&2
  wineserver -k >/dev/null 2>&1 || true
  sleep 2
  if ! start_wine; then
    echo "Wine did not start in $WINEPREFIX (wineserver -p, then wineboot --init)" >&2
    exit 1
  fi
fi
# Wine starts its desktop process for the first program with a window and ends it a few seconds
# after the last such program. Started by a window test, it would inherit ctest's output pipe,
# and that test would last until it ended (about 20 s more). Started here, outside ctest, it
# stays for the whole run; wineserver -k ends it.
"$wine64_loader" explorer.exe /desktop </dev/null >/dev/null 2>&1 &

if ((built64)); then run_tests win64; fi

# Written only when every 32-bit test passed here: the VM stage then needs not run them again
# under software emulation (.ci/wine-vm.sh).
host_tests_record=$build_root/win32/host-tests-passed.txt
rm -f "$host_tests_record"
if ((built32)); then
  # A 32-bit Windows program needs the 32-bit loader, which some kernels cannot start at all.
  probe=0
  wine 'C:\windows\syswow64\cmd.exe' /c exit 7 </dev/null >/dev/null 2>&1 || probe=$?
  if ((probe == 7)); then
    run_tests win32
    if [[ ${result[win32]} == PASS:* ]]; then
      grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$scratch/ctest-win32.log" |
        tail -1 >"$host_tests_record"
    fi
  elif [[ $win32_tests == require ]]; then
    result[win32]="FAIL: built, but this host cannot start 32-bit Windows programs under Wine"
    status=1
  else
    result[win32]="BUILT, TESTS NOT RUN: this host cannot start 32-bit Windows programs under Wine (build ${build_seconds[win32]} s)"
  fi
fi

if ((built_app)); then
  app_tests_start=$SECONDS
  # The core tests of this build already ran in the win64 stage: here the window's tests and
  # the check that no program, the window included, holds a shipped password in clear.
  run_tests win64-app -R '^(App\.|Jis2\.BuiltInPasswordsAbsentFromPrograms$)' -j "$jobs"
  program_dir='' zip_result='' msi_result=''
  if ! check_zip; then status=1; fi
  if [[ -n $program_dir ]]; then
    if ! show_window "$program_dir" "$build_root/win64-app/krvconfig-window.png"; then status=1; fi
    zip_window_result=$window_result
    msi_start=$SECONDS
    # The installer is tried as an administrator meets it, on a Windows of its own rather than in
    # the prefix the tests have used: in full runs the upgrade step there ended with no product
    # installed, while in a fresh prefix, after the window tests too, it upgrades as it should.
    wineserver -k >/dev/null 2>&1 || true
    export WINEPREFIX=$scratch/msi-prefix
    mkdir -p "$WINEPREFIX"
    "$wine64_loader" wineboot --init </dev/null >/dev/null 2>&1 || true
    # wineboot returns while its helpers still fill the new Windows: a program started before
    # they end may find no system32 to load from (msiexec then ends with 53 at once).
    wineserver -w >/dev/null 2>&1 || true
    if ! check_msi; then status=1; fi
    msi_result="$msi_result ($((SECONDS - msi_start)) s)"
    window_result=$zip_window_result
  else
    window_result="FAIL: not started, there is no unpacked zip"
    msi_result="FAIL: not tried, there is no unpacked zip to compare it with"
    status=1
  fi
  app_seconds=$((app_build_end - app_start + SECONDS - app_tests_start))
  # The search smoke test belongs to the win64 stage.
  app_line=${result[win64-app]/; smoke test not part of this build/}
  result[win64-app]="$app_line; Qt ${qt_seconds} s; zip: $zip_result; window: $window_result; msi: $msi_result; stage $app_seconds s"
fi

echo
echo "== Windows cross builds ($((SECONDS - total_start)) s in all)"
echo "win64: ${result[win64]}"
echo "win32: ${result[win32]}"
echo "win64-app: ${result[win64-app]}"
exit "$status"
