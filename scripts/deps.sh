#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages a task needs. Usage: scripts/deps.sh build|test|vm
# The test list also covers building Qt for Windows from Debian's source (scripts/qt-mingw.sh)
# and photographing the Windows window on a virtual X display, and fonts for the window tests
# under Wine; and checking the packages: lintian, appstreamcli, desktop-file-validate and man for
# the Debian package, wixl and msitools for the MSI. The vm list is what the small VMs of the
# end-to-end and Wine stages need besides (.ci/e2e.sh, .ci/wine-vm.sh): QEMU and the tools that
# make their boot image, a compiler for the programs in it, and what the check of what the reader
# types needs in there: libxkbcommon, the keyboard data and the Compose tables.
# Run as root (as CI does) or with sudo available. On a machine that already has everything,
# nothing is installed unless CI is set, so CI always proves the install step itself.
set -euo pipefail

build_packages=(cmake make g++ pkg-config qt6-base-dev libgl-dev libfontconfig-dev libssl-dev nlohmann-json3-dev libgtest-dev googletest
  libxkbcommon-dev xkb-data libx11-data libxcb1-dev x11-xkb-utils)
test_packages=("${build_packages[@]}" clang-format clang-14 libclang-rt-14-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386
  ninja-build dpkg-dev xz-utils qt6-base-dev-tools xvfb x11-apps x11-utils netpbm fonts-dejavu-core
  lintian appstream desktop-file-utils man-db wixl msitools)
vm_packages=(qemu-system-x86 busybox-static cpio kmod cmake make g++ pkg-config libxkbcommon-dev xkb-data
  libx11-data)

case "${1:-build}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  vm) packages=("${vm_packages[@]}") ;;
  *) echo "usage: $0 build|test|vm" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 && -z "${CI:-}" ]]; then
  exit 0
fi

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine runs the 32-bit Windows build's tests.
if [[ " ${packages[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
