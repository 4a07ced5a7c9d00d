#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# krvctl against a real kernel's hidraw: boots the kernel that .ci/e2e.sh unpacks, in QEMU, with
# the virtual reader as a uhid device beside twenty others, and runs tests/krvctl/vm/init there.
# Run .ci/e2e.sh once first (it fetches the kernel). Exit 0 only when the VM printed its PASS.
set -euo pipefail
cd "$(dirname "$0")/../../.."
root=$PWD
e2e=${KRV_E2E_DIR:-$root/build-e2e}
work=$e2e/krvctl
kernel=$(ls -d "$e2e"/kernel/linux-image-* 2>/dev/null | head -n1)
if [[ -z $kernel || ! -f $kernel/.unpacked || ! -d $e2e/image/lib/modules ]]; then
  echo "krvctl-vm: no kernel in $e2e: run .ci/e2e.sh once first" >&2
  exit 2
fi
version=$(ls "$kernel/lib/modules")

# Static programs: the image has no shared libraries.
cmake -S . -B "$work/cmake" -DKRV_BUILD_APP=OFF -DKRV_BUILD_TESTS=OFF -DKRV_BUILD_BENCH=OFF \
  -DKRV_WERROR=ON -DKRV_E2E_STATIC=ON -DOPENSSL_USE_STATIC_LIBS=TRUE >/dev/null
cmake --build "$work/cmake" -j"$(nproc)" --target krvctl krv-virtual-reader >/dev/null

image=$work/image
rm -rf "$image"
mkdir -p "$image"/{bin,dev,proc,sys,tmp,etc,lib}
cp /bin/busybox "$image/bin/busybox"
cp -r "$e2e/image/lib/modules" "$image/lib/"
strip -o "$image/bin/krvctl" "$work/cmake/tools/krvctl/krvctl"
strip -o "$image/bin/krv-virtual-reader" "$work/cmake/tools/virtual-reader/krv-virtual-reader"
printf 'root:x:0:0::/root:/bin/sh\nnobody:x:65534:65534::/tmp:/bin/sh\n' >"$image/etc/passwd"
printf 'root:x:0:\nnogroup:x:65534:\n' >"$image/etc/group"
# The window's store with a JIS2 password set, scrambled as the window stores it.
cat >"$work/scramble.cpp" <<'CPP'
#include <cstdio>
#include "jis2lock/PasswordScrambling.h"
int main() { std::printf("%s", krv::EncodePassword("St4tion").c_str()); }
CPP
g++ -std=c++20 -I"$root" "$work/scramble.cpp" "$work/cmake/jis2lock/libkrvjis2core.a" \
  "$work/cmake/libkrvcore.a" -lcrypto -o "$work/scramble"
printf '[KeyCode]\nJIS2PWD="%s"\n' "$("$work/scramble")" >"$image/etc/USB.ini"
install -m 755 tests/krvctl/vm/init "$image/init"
(cd "$image" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -9 >"$work/initramfs.cpio.gz"

set +e
timeout 600 qemu-system-x86_64 -accel tcg -m 768 -smp 1 \
  -kernel "$kernel/boot/vmlinuz-$version" -initrd "$work/initramfs.cpio.gz" \
  -append "console=ttyS0 panic=-1 quiet" -nographic -no-reboot </dev/null | tr -d '\r' |
  tee "$work/console.log"
set -e
result=$(grep -a -o 'KRVCTL-VM \(PASS\|FAIL\).*' "$work/console.log" | tail -n1)
echo "krvctl-vm: ${result:-no result from the VM}"
[[ $result == "KRVCTL-VM PASS" ]]
