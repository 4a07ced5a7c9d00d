#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: a Release build packed by CPack, checked by lintian,
# appstreamcli and desktop-file-validate, installed with apt-get on this machine, its installed
# programs run (krvctl on a simulated reader, the window on the offscreen platform), then purged,
# with a check that nothing it installed is left.
#
# Environment: KRV_DEB_BUILD_DIR (default build-deb in the repository).
# Run as root (as CI does) or with sudo available; the package is installed on this machine.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KRV_DEB_BUILD_DIR:-$repo/build-deb}
jobs=$(nproc 2>/dev/null || echo 2)
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

for tool in lintian appstreamcli desktop-file-validate dpkg-shlibdeps dpkg-buildflags apt-get man; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: scripts/deps.sh test installs it" >&2
    exit 2
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/krv-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=()
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAIL: $what"
    failures+=("$what")
  fi
}

start=$SECONDS
echo "== deb: Release build in $build"
# With the flags Debian builds its own packages with: optimised at -O2 (GCC 12 raises false
# alarms about the standard library's copies at -O3, which -Werror would stop on), with the
# stack protector, fortified functions and read-only relocations.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_INSTALL_PREFIX=/usr -DKRV_WERROR=ON -DKRV_BUILD_TESTS=OFF -DKRV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
rm -f "$build"/krvconfig_*_amd64.deb
cmake --build "$build" --target package
build_seconds=$((SECONDS - start))

version=$(sed -n 's/^project(KrvConfig VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
deb=$build/krvconfig_${version}_amd64.deb
if [[ ! -f $deb ]]; then
  echo "FAIL: no $deb was made"
  exit 1
fi
echo "== deb: $(basename "$deb") ($(($(stat -c %s "$deb") / 1024)) KiB)"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "== deb: checks of the package"
# Errors fail the stage; lintian's lesser findings are shown for the record.
check "lintian finds no error" lintian --allow-root --fail-on error --info "$deb"
dpkg-deb -x "$deb" "$scratch/unpacked"
check "appstreamcli validates the metadata" \
  appstreamcli validate --no-net --pedantic "$scratch"/unpacked/usr/share/metainfo/*.metainfo.xml
check "desktop-file-validate accepts the desktop entry" \
  desktop-file-validate "$scratch/unpacked/usr/share/applications/krvconfig.desktop"
depends=$(dpkg-deb --field "$deb" Depends)
check "dpkg-shlibdeps named Qt and the C++ runtime ($depends)" \
  grep -q 'libqt6widgets6.*libstdc++6\|libstdc++6.*libqt6widgets6' <<<"$depends"

echo "== deb: install"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
installed_files=$(dpkg-query -L krvconfig)
for path in /usr/bin/krvconfig /usr/bin/krvctl /usr/share/krvconfig/KRV_default.Map \
  /usr/share/krvconfig/germany.key /usr/share/krvconfig/french.key \
  /usr/lib/udev/rules.d/70-krv-reader.rules \
  /usr/share/applications/krvconfig.desktop /usr/share/icons/hicolor/scalable/apps/krvconfig.svg \
  /usr/share/man/man1/krvctl.1.gz /usr/share/bash-completion/completions/krvctl; do
  check "installed $path" test -s "$path"
done
check "man krvctl shows the manual page" \
  sh -c 'man -P cat krvctl 2>/dev/null | grep -q "prepare USB magnetic-stripe card readers"'

echo "== deb: the installed programs"
installed_version=$(/usr/bin/krvctl --version)
check "krvctl --version says $version (${installed_version%%$'\n'*})" \
  grep -q "$version" <<<"${installed_version%%$'\n'*}"
check "krvctl --version names the licence" grep -qxF \
  'License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.' <<<"$installed_version"
# The keyboard data and libxkbcommon come from the package's dependencies, loaded by the static
# krvctl itself.
check "the installed krvctl makes the shipped French layout from the keyboard data" \
  sh -c '/usr/bin/krvctl layout fr | cmp -s - /usr/share/krvconfig/french.key'
# A scratch home, so that the operator's store and layout choice play no part.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$XDG_CONFIG_HOME"
state=$scratch/reader.json
check "krvctl --simulated reads a settings file" \
  /usr/bin/krvctl --simulated "$state" read -o "$scratch/read.map"
sed 's/^L:0/L:1/; s/^PP:[^\r]*/PP:DEB/' "$scratch/read.map" >"$scratch/others.map"
/usr/bin/krvctl --simulated "$state" write "$scratch/others.map" --verify 2>"$scratch/write.err" ||
  true
check "krvctl write of L:1 without --layout takes the installed German layout file" \
  grep -q "shipped with the utility: /usr/share/krvconfig/germany.key" "$scratch/write.err"
# "<" is entry 0x3C of the first layout block: no modifier, the key beside left Shift (0x64).
first_block=$(grep -A1 '"keyLayout"' "$state" | tail -1 | tr -dc '0-9a-f')
check "the simulated reader got the German table and the file's strings" \
  test "${first_block:$((4 * 0x3C)):4}" = 0064 -a -n "$(grep '"DEB"' "$state")"

# The installed window on a simulated reader, on the offscreen platform. Qt's painting log names
# every top-level widget it draws: the main window must be drawn, and no message box at all (with
# a reader to connect to, the only box at start-up would be the one about a missing default
# settings file, which comes before the main window is shown).
window_log=$scratch/window.log
# It runs until it is ended.
QT_LOGGING_RULES=qt.widgets.painting=true timeout -k 5 10 \
  /usr/bin/krvconfig --simulated "$state" -platform offscreen >"$window_log" 2>&1 || true
drawn=$(grep -o 'Syncing .* of [A-Za-z:]*(0x[0-9a-f]*[^)]*)' "$window_log" |
  sed 's/.* of \([A-Za-z:]*\)(0x[0-9a-f]*\(, name="\([^"]*\)"\)\?)/\1 \3/' | sort -u)
check "krvconfig --simulated -platform offscreen draws its main window (drew: $(tr '\n' ';' <<<"$drawn"))" \
  grep -q 'MainWindow Form1_KRV' <<<"$drawn"
no_box() { ! grep -q QMessageBox "$window_log"; }
check "krvconfig starts without a box about the default settings file" no_box

echo "== deb: purge"
"${sudo[@]}" apt-get purge -y -qq krvconfig >/dev/null
left=()
while IFS= read -r path; do
  [[ -e $path || -L $path ]] || continue
  # Folders such as /usr/share/man/man1 belong to other packages as well.
  dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
done <<<"$installed_files"
check "purge left nothing of the package (${left[*]:-})" test ${#left[@]} -eq 0
package_gone() {
  # shellcheck disable=SC2016  # dpkg-query's own field syntax
  ! dpkg-query -W -f='${Status}' krvconfig 2>/dev/null | grep -q 'ok installed'
}
check "dpkg no longer knows the package" package_gone

echo
echo "== Debian package: $(basename "$deb"), build ${build_seconds} s, stage $((SECONDS - start)) s"
if ((${#failures[@]})); then
  printf 'FAIL: %s\n' "${failures[@]}"
  exit 1
fi
echo "PASS"
