#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end test of the Linux backend against a real kernel HID path: boots Debian's kernel in a
# small VM (QEMU, software emulation) whose uhid turns the virtual reader into a HID device with a
# hidraw node, and runs krv-e2e there; then krv-e2e-typed, which has the reader's keyboard type
# through the shipped tables and decodes the key events with libxkbcommon. Exit 0 only when the VM
# printed "E2E PASS" and "typed: PASS".
# The kernel is unpacked from its package, not installed: installing it would pull in the boot
# tooling and upgrade udev on the host. Work files go to build-e2e/ (KRV_E2E_DIR to choose).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${KRV_E2E_DIR:-$root/build-e2e}
started=$(date +%s)
mkdir -p "$work"

verdict() {
  echo "e2e: $1 ($(($(date +%s) - started)) s)"
}
stage() {
  current=$1
  echo "== e2e: $1"
}
trap 'verdict "FAIL: the $current stage failed"' ERR

stage packages
bash scripts/deps.sh vm

stage kernel
package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/{print $2; exit}')
[[ -n $package ]] || { verdict "FAIL: no kernel package behind linux-image-amd64"; exit 1; }
kernel=$work/kernel/$package
if [[ ! -f $kernel/.unpacked ]]; then
  rm -rf "$kernel" "$work/kernel/download"
  mkdir -p "$kernel" "$work/kernel/download"
  if ! (cd "$work/kernel/download" && apt-get download -q "$package"); then
    verdict "FAIL: cannot download $package"
    exit 1
  fi
  dpkg-deb -x "$work"/kernel/download/*.deb "$kernel"
  rm -rf "$work/kernel/download"
  version=$(ls "$kernel/lib/modules")
  # The package ships no modules.dep; the dependency order of the modules comes from it.
  depmod -b "$kernel" "$version"
  touch "$kernel/.unpacked"
fi
version=$(ls "$kernel/lib/modules")
echo "$package: $version"

stage build
cmake -S . -B "$work/cmake" -DKRV_BUILD_APP=OFF -DKRV_BUILD_TESTS=OFF -DKRV_BUILD_BENCH=OFF \
  -DKRV_WERROR=ON -DKRV_E2E_STATIC=ON >/dev/null
cmake --build "$work/cmake" -j"$(nproc)" --target krv-virtual-reader krv-e2e krv-e2e-typed

stage image
image=$work/image
rm -rf "$image"
mkdir -p "$image"/{bin,dev,proc,sys,tmp,lib/modules}
cp /bin/busybox "$image/bin/busybox"
# A program linked to shared libraries takes them along, at the paths its loader looks in.
copy_libraries() {
  local library
  for library in $(ldd "$1" 2>/dev/null | grep -o '/[^ ]*' || true); do
    [[ -e $image$library ]] && continue
    mkdir -p "$image$(dirname "$library")"
    cp -L "$library" "$image$library"
  done
}
while read -r built; do
  strip -o "$image/bin/$(basename "$built")" "$built"
  copy_libraries "$built"
done <"$work/cmake/e2e-image-programs.txt"
# evdev gives the reader's keyboard its /dev/input/eventN.
modprobe -d "$kernel" -S "$version" --show-depends -a uhid hid-generic evdev |
  awk '$1 == "insmod" && !seen[$2]++ {print $2}' |
  while read -r module; do
    cp "$module" "$image/lib/modules/"
    basename "$module" >>"$image/lib/modules/load.order"
  done
echo "modules: $(tr '\n' ' ' <"$image/lib/modules/load.order")"
for module in uhid.ko hid-generic.ko evdev.ko; do
  grep -qx "$module" "$image/lib/modules/load.order" || { verdict "FAIL: $module not found"; exit 1; }
done
# What libxkbcommon reads to make a keymap by the evdev rules and to compose dead keys: the rules,
# key codes, types, compatibility maps and the layouts' symbols, without the geometries, the
# descriptions of the layouts and the vendors' keyboards; and the Compose table of en_US.UTF-8.
xkb=/usr/share/X11/xkb
mkdir -p "$image$xkb"/{rules,keycodes,symbols}
cp "$xkb/rules/evdev" "$image$xkb/rules/"
cp -r "$xkb/types" "$xkb/compat" "$image$xkb/"
find "$xkb/keycodes" -maxdepth 1 -type f -exec cp {} "$image$xkb/keycodes/" \;
find "$xkb/symbols" -maxdepth 1 -type f -exec cp {} "$image$xkb/symbols/" \;
locales=/usr/share/X11/locale
mkdir -p "$image$locales/en_US.UTF-8"
cp "$locales/compose.dir" "$locales/locale.alias" "$image$locales/"
cp "$locales/en_US.UTF-8/Compose" "$image$locales/en_US.UTF-8/"
# The layout files as they are shipped.
mkdir -p "$image/layouts"
cp packaging/germany.key packaging/layouts/*.key "$image/layouts/"
install -m 755 tests/e2e/vm/init "$image/init"
(cd "$image" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -9 >"$work/initramfs.cpio.gz"
echo "initramfs: $(du -h "$work/initramfs.cpio.gz" | cut -f1)"

stage boot
# Software emulation only: the KVM these machines offer cannot boot a stock kernel and just hangs.
set +e
timeout 300 qemu-system-x86_64 -accel tcg -m 512 -smp 1 \
  -kernel "$kernel/boot/vmlinuz-$version" -initrd "$work/initramfs.cpio.gz" \
  -append "console=ttyS0 panic=-1 quiet" -nographic -no-reboot </dev/null | tee "$work/console.log"
qemu_status=${PIPESTATUS[0]}
set -e

# QEMU's terminal escapes can share a line with the guest's first output: no anchor at line start.
result=$(grep -a -o 'E2E \(PASS\|FAIL\).*' "$work/console.log" | tail -n1 | tr -d '\r')
typed=$(grep -a -o 'typed: \(PASS\|FAIL\).*' "$work/console.log" | tail -n1 | tr -d '\r')
if [[ $result == "E2E PASS"* && $typed == "typed: PASS"* ]]; then
  verdict "PASS: the product's hidraw backend against the virtual reader, and its keyboard, Linux $version"
  exit 0
fi
if [[ $result == "E2E PASS"* ]]; then
  verdict "FAIL: ${typed:-no typed: line from the VM}"
  exit 1
fi
if [[ -z $result ]]; then
  [[ $qemu_status -eq 124 ]] && result="the VM did not finish within 300 s" ||
    result="no result line from the VM (qemu exit status $qemu_status)"
fi
verdict "FAIL: ${result#E2E FAIL: }"
exit 1
